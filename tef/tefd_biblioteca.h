// What the two library clients share: the payment library opened at run
// time from PathDLL and NomeDLL, the documents finalised in the current
// function, and the registration of an approved payment in the sale.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/biblioteca.h"
#include "platform/fixed.h"
#include "tef/tefd_class.h"

namespace pdv {

// The retry question of the clients that print their own receipts.
inline constexpr const char* kImpressoraNaoResponde =
    "Impressora não responde\r\nDeseja imprimir novamente ?";

// The payment of an approved response on the fiscal printer, with
// AutoEfetuarPagamento (true without it): ECFPagamento, the balance lowered
// (to cents, halves away from zero or, with `metadePar`, to even) and the
// order of `pendente` set. An EVIVaTEFDECF asks `perguntaRepetir`; any other
// answer than Yes cancels the coupon. When it is not registered the sale's
// card transactions are undone (CancelarTransacoesPendentes).
bool RegistrarPagamentoECF(IVIVaTEFDDono& dono, TVIVaTEFDResp& pendente, const std::string& IndiceFPG_ECF,
                           const Currency& Valor, const std::string& perguntaRepetir, bool metadePar);

// Prints a receipt the manager left in a management report; `comAviso`
// locks keyboard and mouse and shows "IMPRIMINDO..." for at least 5
// seconds. A failed round asks kImpressoraNaoResponde, and Yes frees the
// fiscal printer ("ECF não está LIVRE" when it stays busy) and tries again.
void ImprimirRelatorioGerencial(IVIVaTEFDDono& dono, const std::vector<std::string>& imagem,
                                bool comAviso = true);

class TVIVaTEFDClassBiblioteca : public TVIVaTEFDClass {
  public:
    TVIVaTEFDClassBiblioteca(TVIVaComponent* AOwner, const std::string& nomeDLL);

    // Folder of the library; empty looks it up on the system's search path.
    std::string PathDLL;
    // The library's file name.
    std::string NomeDLL;
    // The file the loader opens: PathDLL + "/" + NomeDLL, or NomeDLL alone.
    std::string ArquivoDLL() const;

  protected:
    // Binds one entry point, loading the library first when needed;
    // EVIVaTEFDErro "Erro ao carregar a função:" + nome + " de: " + file.
    template <class F>
    void Carregar(F& funcao, const char* nome) {
        if (!funcao) funcao = reinterpret_cast<F>(Simbolo(nome));
    }
    void DescarregarBiblioteca() { FBiblioteca.Descarregar(); }

    // Whether the document was finalised in the current function already
    // (an empty one never is); MarcarDocumento adds it.
    bool DocumentoProcessado(const std::string& Documento) const;
    void MarcarDocumento(const std::string& Documento) { FDocumentosProcessados += Documento + "|"; }
    void LimparDocumentos() { FDocumentosProcessados.clear(); }

    // The payment step of the library clients: backup of Resp, `copia` (a
    // response of the client's class) filled from it and added to the
    // pending responses, then with AutoEfetuarPagamento the payment on the
    // fiscal printer (an EVIVaTEFDECF asks `perguntaRepetir`; no undoes the
    // sale's card transactions), and with AutoFinalizarCupom the closing of
    // the sale once it is paid. Always true.
    bool RegistrarPagamento(const std::string& IndiceFPG_ECF, const Currency& Valor,
                            std::unique_ptr<TVIVaTEFDResp> copia, const std::string& perguntaRepetir);
    // Adds a copy of Resp to the pending responses, prints it through the
    // base's report printing (which confirms or undoes it) and removes it
    // again; nothing without receipt lines.
    void ImprimirRespostaAdministrativa(std::unique_ptr<TVIVaTEFDResp> copia);

  private:
    void* Simbolo(const char* nome);

    TBiblioteca FBiblioteca;
    std::string FDocumentosProcessados;
};

}  // namespace pdv
