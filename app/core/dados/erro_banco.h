// The database error of the data layer: the text, the server's (or the client
// library's) error number and the SQLSTATE.
#pragma once

#include <stdexcept>
#include <string>

namespace pdv {

class EDatabaseError : public std::runtime_error {
  public:
    explicit EDatabaseError(const std::string& msg, unsigned errorCode = 0, std::string sqlState = {})
        : std::runtime_error(msg), errorCode_(errorCode), sqlState_(std::move(sqlState)) {}

    // 1062 duplicate key, 1213 deadlock, 2006 link gone, 2013 link lost ...;
    // 0 for errors of the data layer itself.
    unsigned ErrorCode() const { return errorCode_; }
    const std::string& SQLState() const { return sqlState_; }

  private:
    unsigned errorCode_;
    std::string sqlState_;
};

// A failed save under the operation's own text ("Ocorreu o seguinte erro ao
// gravar ...:"), the cause on the next line, keeping the server's error number.
inline EDatabaseError ErroAoGravar(const std::string& prefixo, const std::exception& causa) {
    const auto* banco = dynamic_cast<const EDatabaseError*>(&causa);
    return EDatabaseError(prefixo + "\r\n" + causa.what(), banco ? banco->ErrorCode() : 0,
                          banco ? banco->SQLState() : std::string());
}

}  // namespace pdv
