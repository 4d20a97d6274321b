/*
 * Keeps a response in two forms, the numbered fields in Conteudo and the properties that
 * ConteudoToProperty derives from them. LeArquivo fills the content from a file and Assign from
 * another response; both then derive the properties again. The setters add the application's own
 * data as fields 899-001 to 899-003, so these travel with the content. What has no field there
 * must be copied separately.
 */
#include "tef/tefd_resp.h"

#include "platform/texto.h"

namespace pdv {

void TVIVaTEFDResp::SetCNFEnviado(bool valor) {
    FCNFEnviado = valor;
    // False is written as "N" rather than left out, so the content states it explicitly.
    Conteudo.GravaInformacao(899, 1, valor ? "S" : "N");
}

void TVIVaTEFDResp::SetIndiceFPG_ECF(const std::string& valor) {
    FIndiceFPG_ECF = valor;
    // Only the content gets the Windows-1252 form; the property keeps the text as given.
    Conteudo.GravaInformacao(899, 2, Utf8ParaWin1252(valor));
}

void TVIVaTEFDResp::SetOrdemPagamento(int valor) {
    FOrdemPagamento = valor;
    Conteudo.GravaInformacao(899, 3, std::to_string(valor));
}

// Writes no field, unlike the three setters above, which is why Assign copies FArqBackup itself.
void TVIVaTEFDResp::SetArqBackup(const std::string& valor) { FArqBackup = Trim(valor); }

// Returns the response to its empty state before another file is read. TipoGP is not reset, so it
// survives from one file to the next.
void TVIVaTEFDResp::Clear() {
    Conteudo.Clear();
    Parcelas.Clear();
    CorrespBancarios.Clear();
    CorrespBancarios.TotalTitulos = Currency();
    CorrespBancarios.TotalTitulosNaoPago = Currency();
    ImagemComprovante1aVia.clear();
    ImagemComprovante2aVia.clear();
    NFCeSAT.Clear();

    Header.clear();
    ID = 0;
    Trailer.clear();
    StatusTransacao.clear();
    Rede.clear();
    NSU.clear();
    Finalizacao.clear();
    CodigoAutorizacaoTransacao.clear();
    NumeroLoteTransacao = 0;
    NomeAdministradora.clear();
    CodigoBandeiraPadrao.clear();
    Bin.clear();
    DocumentoVinculado.clear();
    Moeda = 0;
    ValorTotal = ValorOriginal = Saque = Desconto = TaxaServico = Currency();
    TipoTransacao = 0;
    Debito = Credito = Digitado = false;
    TipoOperacao = TVIVaTEFDRespTipoOperacao::opOutras;
    TipoParcelamento = 0;
    ParceladoPor = TVIVaTEFDRespParceladoPor::parcNenhum;
    QtdParcelas = 0;
    DataPreDatado = TDateTime();
    ValorEntradaCDC = Currency();
    DataEntradaCDC = TDateTime();
    DataHoraTransacaoHost = DataHoraTransacaoLocal = DataHoraTransacaoComprovante =
        DataHoraTransacaoCancelada = TDateTime();
    NSUTransacaoCancelada.clear();
    CMC7.clear();
    TipoPessoa = ' ';
    DocumentoPessoa.clear();
    DataCheque = TDateTime();
    Banco.clear();
    Agencia.clear();
    AgenciaDC.clear();
    Conta.clear();
    ContaDC.clear();
    Cheque.clear();
    ChequeDC.clear();
    Autenticacao.clear();
    TextoEspecialOperador.clear();
    TextoEspecialCliente.clear();
    QtdLinhasComprovante = 0;
    ViaClienteReduzida = false;
    CodigoOperadoraCelular.clear();
    NomeOperadoraCelular.clear();
    NumeroRecargaCelular.clear();
    ValorRecargaCelular = Currency();
    IdPagamento = IdRespostaFiscal = 0;
    SerialPOS.clear();
    Estabelecimento.clear();
    ArqRespPendente.clear();
    // Reset directly, not through the setters, which would write 899 fields into the content just
    // emptied.
    FCNFEnviado = false;
    FIndiceFPG_ECF.clear();
    FOrdemPagamento = 0;
    FArqBackup.clear();
}

void TVIVaTEFDResp::LeArquivo(const std::string& NomeArquivo) {
    // Without this, a property whose field is absent from the new file could keep the value of the
    // previous response.
    Clear();
    Conteudo.LeArquivo(NomeArquivo);
    ConteudoToProperty();
}

void TVIVaTEFDResp::Assign(const TVIVaTEFDResp& Source) {
    if (&Source == this) return;
    Conteudo = Source.Conteudo;
    // Properties are derived from the copied content, so a value changed in Source without its
    // field being written is not taken over here.
    ConteudoToProperty();
    // These three follow the derivation, so it cannot overwrite them.
    FArqBackup = Source.FArqBackup;
    TipoGP = Source.TipoGP;
    ViaClienteReduzida = Source.ViaClienteReduzida;
}

}  // namespace pdv
