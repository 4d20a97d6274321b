#include "printing/in_store.h"

#include <algorithm>

#include "fiscal_core/viva_validador.h"
#include "platform/errors.h"
#include "platform/texto.h"
#include "printing/numero_dispositivo.h"

namespace pdv {

namespace {

// Only a label of exactly thirteen digits whose last one is the EAN-13
// check digit of the first twelve is accepted.
bool EAN13Valido(const std::string& etiqueta) {
    return etiqueta.size() == 13 && ContemSoDigitos(etiqueta) &&
           CalcularDigitoGTIN(etiqueta.substr(0, 12)) == etiqueta.substr(12);
}

}  // namespace

TVIVaInStore::TVIVaInStore(TVIVaComponent* AOwner) : TVIVaComponent(AOwner) {}

void TVIVaInStore::SetCodificacao(const std::string& valor) {
    FCodificacao = valor;
    const std::size_t c = valor.find('C');
    FPrefixo = c == std::string::npos ? std::string() : valor.substr(0, c);
}

void TVIVaInStore::ZerarDados() {
    FCodigo.clear();
    FDV.clear();
    FPeso = 0;
    FTotal = 0;
}

// A field starts at its letter's first place in the mask and is as long as
// the letter's count in the whole mask.
std::string TVIVaInStore::Campo(const std::string& etiqueta, char32_t letra) const {
    const std::u32string mascara = DecodificarUtf8(FCodificacao);
    const std::size_t inicio = mascara.find(letra);
    if (inicio == std::u32string::npos) return {};
    const auto tamanho = std::count(mascara.begin(), mascara.end(), letra);
    return CopiarTexto(etiqueta, static_cast<long long>(inicio) + 1, tamanho);
}

void TVIVaInStore::Desmembrar(const std::string& pCodigoEtiqueta) {
    if (TamanhoTexto(FCodificacao) < 13) throw EVIVaException("Codificação inválida!");
    if (TamanhoTexto(pCodigoEtiqueta) < 13) throw EVIVaException("Código EAN13 inválido!");
    if (!EAN13Valido(pCodigoEtiqueta)) throw EVIVaException("Digito verificador do código EAN13 inválido!");

    ZerarDados();
    double precoUnitario = 0;
    FCodigo = Campo(pCodigoEtiqueta, U'C');
    if (FCodificacao.find('P') != std::string::npos)
        FPeso = LerNumeroDispositivo(Campo(pCodigoEtiqueta, U'P'), 1000).value_or(0);
    if (FCodificacao.find('T') != std::string::npos)
        FTotal = LerNumeroDispositivo(Campo(pCodigoEtiqueta, U'T'), 100).value_or(0);
    if (OnGetPrecoUnitario) {
        OnGetPrecoUnitario(FCodigo, precoUnitario);
        if (precoUnitario > 0 && FPeso > 0) FTotal = precoUnitario * FPeso;
        if (precoUnitario > 0 && FTotal > 0 && FPeso == 0) FPeso = FTotal / precoUnitario;
    }
    FDV = pCodigoEtiqueta.substr(pCodigoEtiqueta.size() - 1);
}

}  // namespace pdv
