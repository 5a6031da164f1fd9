/*
 * Splits text bytes into lines and joins them again, with both a checked and a lenient way to
 * reach a line. SetText and Text mirror each other, but Text writes CR LF whatever line ends were
 * read.
 */
#include "vcl/StringList.h"

#include "vcl/Exceptions.h"

namespace vcl {

const std::string& TStringList::operator[](int i) const {
    if (i < 0 || i >= Count())
        throw ERangeError();
    return lines_[static_cast<std::size_t>(i)];
}

std::string& TStringList::operator[](int i) {
    if (i < 0 || i >= Count())
        throw ERangeError();
    return lines_[static_cast<std::size_t>(i)];
}

std::string TStringList::Get(int i) const {
    return (i < 0 || i >= Count()) ? std::string() : lines_[static_cast<std::size_t>(i)];
}

void TStringList::SetText(const std::uint8_t* data, std::size_t size) {
    lines_.clear();
    std::size_t i = 0;
    std::size_t start = 0;
    while (i < size && data[i] != 0) {
        const std::uint8_t c = data[i];
        if (c == '\r' || c == '\n') {
            lines_.emplace_back(reinterpret_cast<const char*>(data + start), i - start);
            ++i;
            // CR LF counts as one end, so "a\r\n\r\nb" gives "a", "" and "b".
            if (c == '\r' && i < size && data[i] == '\n')
                ++i;
            start = i;
        } else {
            ++i;
        }
    }
    // Text that stops right after a line end adds no empty last line.
    if (i > start)
        lines_.emplace_back(reinterpret_cast<const char*>(data + start), i - start);
}

std::string TStringList::Text() const {
    std::string out;
    // Two more bytes per line for its CR LF.
    std::size_t total = 0;
    for (const auto& l : lines_)
        total += l.size() + 2;
    out.reserve(total);
    for (const auto& l : lines_) {
        out += l;
        out += "\r\n";
    }
    return out;
}

} // namespace vcl
