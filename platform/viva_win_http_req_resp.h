// The request object that stands in for the WinHTTP client: one POST with
// its steps' messages, the TLS version choice and the abort from another
// thread.
#pragma once

#include "platform/viva_win_req_resp_class.h"

namespace pdv {

class TVIVaWinHTTPReqResp : public TVIVaWinReqResp {
  public:
    ~TVIVaWinHTTPReqResp() override;
    const char* NomeClasse() const override { return "TVIVaWinHTTPReqResp"; }

    // Also HTTPResultCode: 0, or the answer's status when one came.
    void AtualizarCodigosErro(const TRespostaHttp* requisicao) override;
    // An HTTP error status is no failure: the body comes back and
    // HTTPResultCode holds the status.
    void Execute(std::string& Resp) override;
    void Abort() override;
    using TVIVaWinReqResp::Execute;
};

}  // namespace pdv
