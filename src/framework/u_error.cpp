/*
 * Writes time-stamped log lines, with HTML markup for warnings and errors, and shows a message box
 * when an error is fatal. Write picks the markup by level and sends the pieces through Put, which
 * raises an exception when the file cannot take them. A level 0 entry goes on to Fatal, which may
 * close the log, so its text is written first. ErrorText needs no open log.
 */
#include "u_error.h"

#include "vcl/Exceptions.h"

#include <ctime>

TProtokoll::TProtokoll() = default;

TProtokoll::~TProtokoll() { Close(); }

bool TProtokoll::Open(const std::string& hostPath) {
    Close();
    // Binary mode keeps the \r\n line ends exactly as Write puts them; an existing file is
    // emptied.
    LogFile = std::fopen(hostPath.c_str(), "wb");
    IsOpen = LogFile != nullptr;
    return IsOpen;
}

void TProtokoll::Close() {
    if (LogFile)
        std::fclose(LogFile);
    LogFile = nullptr;
    IsOpen = false;
}

void TProtokoll::Put(const std::string& s) {
    // Flushing after each piece keeps the last lines before a crash from being lost in the stdio
    // buffer.
    if (!LogFile || std::fwrite(s.data(), 1, s.size(), LogFile) != s.size() || std::fflush(LogFile) != 0)
        throw vcl::Exception("I/O error writing the log");
}

void TProtokoll::Write(const std::string& text, int level) {
    if (!IsOpen)
        return;
    // Empty text gets no stamp, so level 1 with an empty string writes a bare line break.
    if (!text.empty()) {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        char stamp[16];
        std::strftime(stamp, sizeof stamp, "%H:%M:%S ", &tm);
        Put(stamp);
    }
    switch (level) {
    case 0:
        Put("<font color=red>ERROR (HALT): " + text + "</font>\r\n");
        Fatal();
        break;
    case 1:
        Put(text + "\r\n");
        break;
    case 2:
        Put("<font color=blue><b>(!) " + text + "</b></font>\r\n");
        break;
    default:
        break;
    }
}

HRESULT TProtokoll::LogError(HRESULT code, int level) {
    Write(ErrorText(code), level);
    return code;
}

std::string TProtokoll::ErrorText(HRESULT code) {
    // The failure codes are negative as HRESULT; the cast makes them match the unsigned case
    // labels.
    switch (static_cast<std::uint32_t>(code)) {
    case 0x8007000Eu: return "Nicht genug Speicher.";
    // The literal is split after \xFC because a hex escape runs on over hex digits and would take
    // in the f and e that follow.
    case 0x82000001u: return "Kann Direct3D nicht starten. Auf korrekt installierte DirectX Version pr\xFC" "fen.";
    case 0x82000003u: return "Keine kompatiblen Devices gefunden.";
    case 0x82000004u: return "Das Programm kann nicht im Fenster unter den aktuellen Desktopeinstellungen laufen.";
    case 0x82000005u: return "Es konnte kein 3D Beschleuniger gefunden werden.";
    case 0x82000006u: return "Das Programm erfordert spezielle Features, die die Grafikkarte nicht unterst\xFC" "tzt.";
    case 0x82000007u: return "Die Grafikkarte kann nicht im Fenstermodus rendern.";
    case 0x82000008u: return "Die Grafikkarte kann mit den aktuellen Desktopeinstellungen nicht im Fenster rendern.";
    case 0x82000009u:
        return "Das Programm erfordert spezielle Features, die unter den aktuellen Desktopeinstellungen nicht zur "
               "Verf\xFC" "gung stehen.";
    case 0x8200000Au: return "NONZEROREFCOUNT";
    case 0x8200000Bu:
        return "Bestimmte Dateien konnten nicht gefunden werden. Neuinstallation der Anwendung empfohlen.";
    case 0x8200000Cu: return "Das Direct3D Device konnte nicht vergr\xF6\xDF" "ert/verkleinert werden.";
    case 0x8200000Du: return "Es wird der Referenztreiber benutzt, der allerdings nichts rendern kann.";
    default: return "Allgemeiner Programmfehler";
    }
}

void TProtokoll::Fatal() {
    MessageBoxA(nullptr,
                "Es ist ein schwerwiegender Fehler aufgetreten, weshalb die Anwendung nun beendet werden muss."
                "\r\n\r\nDie Protokolldatei sollte weitere Informationen liefern.",
                "Fataler Fehler", MB_OK | MB_ICONERROR);
    // SendMessageA returns only after the window has handled WM_CLOSE.
    if (Window)
        SendMessageA(Window, WM_CLOSE, 0, 0);
    else
        Close();
}
