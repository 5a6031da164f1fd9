// Error types of the class-library layer: file open/create failures, conversion errors, overflow.
#pragma once

#include <stdexcept>
#include <string>

namespace vcl {

class Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that must be read does not exist, lies outside the data folder or cannot be opened.
class EFOpenError : public Exception {
public:
    explicit EFOpenError(const std::string& name)
        : Exception("Cannot open file \"" + name + "\"") {}

protected:
    EFOpenError(const std::string& name, const std::string& why)
        : Exception("Cannot open file \"" + name + "\": " + why) {}
};

// A file that is there but cannot be what it claims to be (larger than any file of its kind);
// callers treat it as a file that cannot be opened.
class EDamagedFile : public EFOpenError {
public:
    EDamagedFile(const std::string& name, const std::string& why) : EFOpenError(name, why) {}
};

// A file cannot be created or written completely; the old file (if any) is left as it was.
class EFCreateError : public Exception {
public:
    EFCreateError(const std::string& name, const std::string& why)
        : Exception("Cannot create file \"" + name + "\"" + (why.empty() ? "" : ": " + why)) {}
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

class EIntOverflow : public Exception {
public:
    EIntOverflow() : Exception("Integer overflow") {}
};

class ERangeError : public Exception {
public:
    ERangeError() : Exception("Range check error") {}
};

} // namespace vcl
