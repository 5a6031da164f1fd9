// A list of text lines: the form in which every text data file is read and written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vcl {

class TStringList {
public:
    TStringList() = default;
    TStringList(std::initializer_list<std::string> lines) : lines_(lines) {}

    int Count() const { return static_cast<int>(lines_.size()); }
    bool Empty() const { return lines_.empty(); }
    void Clear() { lines_.clear(); }
    void Add(std::string line) { lines_.push_back(std::move(line)); }

    // Line i; ERangeError when i is outside 0..Count-1.
    const std::string& operator[](int i) const;
    std::string& operator[](int i);
    // Line i, or "" when there is no such line.
    std::string Get(int i) const;

    std::vector<std::string>& Lines() { return lines_; }
    const std::vector<std::string>& Lines() const { return lines_; }

    // Replaces the lines with those of the text: a line ends at CR LF, a lone LF or a lone CR;
    // a last line without an end counts; a zero byte ends the text.
    void SetText(const std::uint8_t* data, std::size_t size);
    void SetText(const std::string& text) {
        SetText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    // Every line followed by CR LF.
    std::string Text() const;

    bool operator==(const TStringList& other) const { return lines_ == other.lines_; }
    bool operator!=(const TStringList& other) const { return lines_ != other.lines_; }

private:
    std::vector<std::string> lines_;
};

} // namespace vcl
