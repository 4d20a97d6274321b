// The request object that stands in for the WinINet client: one POST, TLS
// 1.2 or newer, an empty answer taken as a failed send.
#pragma once

#include "platform/viva_win_req_resp_class.h"

namespace pdv {

class TVIVaWinINetReqResp : public TVIVaWinReqResp {
  public:
    ~TVIVaWinINetReqResp() override;
    const char* NomeClasse() const override { return "TVIVaWinINetReqResp"; }

    void AtualizarCodigosErro(const TRespostaHttp* requisicao) override;
    void Execute(std::string& Resp) override;
    void Abort() override;
    using TVIVaWinReqResp::Execute;
};

}  // namespace pdv
