#include "app/core/datamodule_nota_eletronica.h"

namespace pdv {

TdtmNotaEletronica* dtmNotaEletronica = nullptr;

TdtmNotaEletronica::TdtmNotaEletronica(TConexao& conexao, TConfigIni& config) : FNumeracao(conexao, config) {
    dtmNotaEletronica = this;
}

TdtmNotaEletronica::~TdtmNotaEletronica() {
    if (dtmNotaEletronica == this) dtmNotaEletronica = nullptr;
}

}  // namespace pdv
