// The device's operational status as decoded from a status answer, and the
// texts of its three enumerations on the device interface.
#pragma once

#include <string>
#include <string_view>

#include "platform/data_hora.h"
#include "platform/enumerado.h"

namespace pdv {

PDV_ENUMERADO(TVIVaSATStatusLan, lanCONECTADO, lanNAO_CONECTADO);
PDV_ENUMERADO(TVIVaSATNivelBateria, batALTO, batMEDIO, batBAIXO);
PDV_ENUMERADO(TVIVaSATEstadoOperacao, opDESBLOQUEADO, opBLOQUEIO_SEFAZ, opBLOQUEIO_CONTRIBUINTE,
              opBLOQUEIO_AUTONOMO, opBLOQUEIO_DESATIVACAO);

class TVIVaSATStatus {
  public:
    // Texts empty, dates 0, enumerations at their first elements.
    void Clear() { *this = TVIVaSATStatus(); }

    std::string NSERIE;
    std::string LAN_MAC;
    TVIVaSATStatusLan STATUS_LAN = TVIVaSATStatusLan::lanCONECTADO;
    TVIVaSATNivelBateria NIVEL_BATERIA = TVIVaSATNivelBateria::batALTO;
    // As the device writes them.
    std::string MT_TOTAL;
    std::string MT_USADA;
    TDateTime DH_ATUAL;
    std::string VER_SB;
    std::string VER_LAYOUT;
    std::string ULTIMO_CFe;
    std::string LISTA_INICIAL;
    std::string LISTA_FINAL;
    TDateTime DH_CFe;
    TDateTime DH_ULTIMA;
    TDateTime CERT_EMISSAO;
    TDateTime CERT_VENCIMENTO;
    TVIVaSATEstadoOperacao ESTADO_OPERACAO = TVIVaSATEstadoOperacao::opDESBLOQUEADO;

    // The device texts ("CONECTADO", "MEDIO", "BLOQUEIO_SEFAZ" ...); empty
    // for a value outside the enumeration. Reading ignores letter case; an
    // unknown text gives the first element with ok false.
    static std::string StatusLanToStr(TVIVaSATStatusLan t);
    static TVIVaSATStatusLan StrToStatusLan(bool& ok, std::string_view s);
    static std::string NivelBateriaToStr(TVIVaSATNivelBateria t);
    static TVIVaSATNivelBateria StrToNivelBateria(bool& ok, std::string_view s);
    static std::string EstadoOperacaoToStr(TVIVaSATEstadoOperacao t);
    static TVIVaSATEstadoOperacao StrToEstadoOperacao(bool& ok, std::string_view s);
};

}  // namespace pdv
