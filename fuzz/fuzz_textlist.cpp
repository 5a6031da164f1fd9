// The text-list reader: decipher under a fixed key and split into lines.
#include "u_Encrypt.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TEncrypt cipher;
    vcl::TMemoryStream stream(vcl::Bytes(data, data + size));
    cipher.DecipherStream(stream, TEncrypt::kDecipher, cipher.KeyFromName("FILELIST.TXT", 73105357, false), false);
    vcl::TStringList list;
    list.SetText(stream.Memory(), stream.Size());
    std::size_t total = 0;
    for (const auto& line : list.Lines())
        total += line.size() + 1;
    if (total > size + 1)
        __builtin_trap();  // lines can never hold more bytes than the text
    return 0;
}
