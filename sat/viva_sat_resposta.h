// The device's answer to the last command: a text of fields separated by
// "|", split into its fields.
#pragma once

#include <string>
#include <vector>

namespace pdv {

class TVIVaSATResposta {
  public:
    TVIVaSATResposta() { Clear(); }
    void Clear();

    int numeroSessao() const { return FnumeroSessao; }
    int codigoDeRetorno() const { return FcodigoDeRetorno; }
    // The 4-digit error field that follows the return code of a sale or a
    // cancellation; 0 when field 2 is no such field.
    int codigoDeErro() const { return FcodigoDeErro; }
    // The whole answer when it has too few fields.
    const std::string& mensagemRetorno() const { return FmensagemRetorno; }
    int codigoSEFAZ() const { return FcodigoSEFAZ; }
    const std::string& mensagemSEFAZ() const { return FmensagemSEFAZ; }
    const std::vector<std::string>& RetornoLst() const { return FRetornoLst; }

    const std::string& RetornoStr() const { return FRetornoStr; }
    // Parses the answer; never fails.
    void SetRetornoStr(const std::string& valor);

  private:
    int FnumeroSessao = 0;
    int FcodigoDeRetorno = 0;
    int FcodigoDeErro = 0;
    std::string FmensagemRetorno;
    int FcodigoSEFAZ = 0;
    std::string FmensagemSEFAZ;
    std::vector<std::string> FRetornoLst;
    std::string FRetornoStr;
};

}  // namespace pdv
