// mkdata: builds the demo data folder, and enciphers or deciphers single files by hand.
//   mkdata build CONTENT-DIR OUT-DIR
//   mkdata encipher KEY SPELLED-PATH IN OUT
//   mkdata decipher KEY SPELLED-PATH IN OUT
#include "DataSet.h"
#include "Generators.h"

#include "u_Encrypt.h"

#include "vcl/Exceptions.h"
#include "vcl/Numbers.h"

#include "cairnfall_config.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

// Returns 2 for a wrong command line, which a calling script can tell from the 1 that main returns
// when an exception ends the work.
int Usage() {
    std::fprintf(stderr,
                 "usage: mkdata build CONTENT-DIR OUT-DIR\n"
                 "       mkdata encipher KEY SPELLED-PATH IN OUT\n"
                 "       mkdata decipher KEY SPELLED-PATH IN OUT\n"
                 "KEY is the base key (the game's is %d); the file key comes from SPELLED-PATH,\n"
                 "the path the game spells, e.g. \"GRAPHICS\\DEFAULT.K7G\".\n",
                 CAIRNFALL_CIPHER_KEY);
    return 2;
}

int Convert(bool decipher, const std::string& keyText, const std::string& spelled, const std::string& in,
            const std::string& out) {
    // A key that does not parse gives an empty result, so the command stops here before it reads
    // or writes a file.
    const auto base = vcl::TryStrToInt(keyText);
    if (!base) {
        std::fprintf(stderr, "mkdata: \"%s\" is not a 32-bit key\n", keyText.c_str());
        return 2;
    }
    TEncrypt cipher;
    vcl::TMemoryStream stream(vcl::ReadHostFile(in));
    // Works in place on the stream. The file key comes from the spelled path and not from the
    // input's own path, so a file copied elsewhere still needs the path the game uses.
    cipher.DecipherStream(stream, decipher ? TEncrypt::kDecipher : TEncrypt::kEncipher,
                          cipher.KeyFromName(spelled, *base, false), false);
    // Written only after the conversion, so an exception before this point leaves the output path
    // untouched.
    vcl::WriteHostFile(out, stream.Memory(), stream.Size());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        // argc counts the program name too: build with two folders makes 4, and the other commands
        // with four arguments make 6.
        if (argc == 4 && std::strcmp(argv[1], "build") == 0) {
            mkdata::DataSet set;
            mkdata::BuildDemoData(set, argv[2]);
            mkdata::Keys keys;
            keys.file = CAIRNFALL_CIPHER_KEY;
            keys.settings = CAIRNFALL_CIPHER_KEY;
            mkdata::WriteDataSet(set, argv[3], keys);
            return 0;
        }
        if (argc == 6 && (std::strcmp(argv[1], "encipher") == 0 || std::strcmp(argv[1], "decipher") == 0))
            return Convert(std::strcmp(argv[1], "decipher") == 0, argv[2], argv[3], argv[4], argv[5]);
        return Usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkdata: %s\n", e.what());
        return 1;
    }
}
