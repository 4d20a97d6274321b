// Exception classes shared by every layer; each component family derives its
// own class from EVIVaException.
#pragma once

#include <stdexcept>
#include <string>

namespace pdv {

// Base of the exception classes of the component families (fiscal layer,
// SAT, TEF, printer, scale ...). Carries the operator's message.
class EVIVaException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An index outside 0..Count-1 of a list or collection.
class EListError : public std::runtime_error {
  public:
    explicit EListError(long long index);
    long long index() const { return index_; }

  private:
    long long index_;
};

// A text that does not convert to the asked type (number, date ...).
class EConvertError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A source of data that is missing or cannot be read (a list, a stream).
class EReadError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A document that could not be written out whole (a failed signing,
// validation or rule check of a fiscal document, with its text).
class EFilerError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// An exact-decimal value that leaves the range of its type.
class EOverflowError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace pdv
