// The fixture of the fiscal data module's suites against a real database and
// the simulated tax authority over HTTPS with the company's client
// certificate: a company, a terminal printing into a capture file, the
// certificate in the store, and sales to issue.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "app/core/dados/query.h"
#include "app/core/fiscal/nota_eletronica.h"
#include "app/core/fiscal/nota_eletronica_venda.h"
#include "app/core/venda/controle_venda_pagamento.h"
#include "fiscal_core/rotinas_certificado.h"
#include "nfe_services/web_services.h"
#include "platform/arquivos.h"
#include "platform/envio_http.h"
#include "platform/relogio.h"
#include "platform/segredo.h"
#include "platform/texto.h"
#include "tests/app/apoio/banco_teste.h"
#include "tests/app/apoio/mensagens_roteiro.h"
#include "tests/app/apoio/venda_roteiro.h"
#include "tests/fiscal_core/ferramentas_xml.h"
#include "tests/support/certificados_teste.h"
#include "tests/support/dispositivos_teste.h"
#include "tests/support/escpos_sim.h"
#include "tests/support/sefaz_simulada.h"
#include "tests/support/servidor_teste.h"

namespace pdv::test {

namespace fs = std::filesystem;

// Records the TEF steps of issuing with the row's situation at that moment.
struct TTefGravador : ITefNotaEletronica {
    // Not owned, and needed before the first recorded call, since Situacao reads through it.
    TestDatabase* db = nullptr;
    std::vector<std::string> Chamadas;
    // Joins the situations of all rows with commas, so a test with a single sale gets one letter,
    // such as "A", and one with two open sales "A,A".
    std::string Situacao() { return db->Scalar("select group_concat(SITUACAO) from TB_NFE"); }
    void SetEstadoSimuladoEcf(TEstadoEcfSimulado e) override {
        Chamadas.push_back("Estado " + std::string(NomeElemento(e)) + " " + Situacao());
    }
    // The situation is read during the call, so an entry such as "MFe 1/5 A" proves that the sale
    // was still stored as A when this step ran.
    void MFE_EnviarRespostaFiscalCupom(int s, int n) override {
        Chamadas.push_back("MFe " + std::to_string(s) + "/" + std::to_string(n) + " " + Situacao());
    }
    void ImprimirTEF() override { Chamadas.push_back("ImprimirTEF " + Situacao()); }
};

// The simulated authority is started once for the suite, while the database, folder, printer file
// and module are new for each test. A test usually stores an open sale with Venda, has nota issue
// it, and then looks at the stored row with Linha or XML, at the printer file with Copias and at
// the error boxes with Erros.
class TNFCeTeste : public ::testing::Test {
  protected:
    static constexpr int kCaixa = 1;
    static constexpr const char* kCSC = "0123456789ABCDEF0123456789ABCDEF";

    static void SetUpTestSuite() { sefaz_ = new TSefazSimulada(); }
    static void TearDownTestSuite() {
        delete sefaz_;
        sefaz_ = nullptr;
    }

    void SetUp() override {
        IsolarDoProxyDoAmbiente();
        // The authority outlives the single test, so whatever the previous one left in it has to
        // be cleared, and its clock set to this test's time.
        sefaz_->Reiniciar();
        sefaz_->DefinirRelogio(relogio.AgoraUTC());
        db.LoadSchema(false);
        cfg = std::make_unique<ConfigTeste>(db, "", "", kCaixa);
        // Must come before Terminal, which encrypts the password and the token with
        // ProtegerSegredo.
        DefinirArquivoChaveSegredo((cfg->dir.path() / "chave.key").string());
        fs::copy_file(Cert("ca.crt"), cfg->dir.path() / "raizes.pem");
        DefinirArquivoRaizesExtras((cfg->dir.path() / "raizes.pem").string());
        MontarPastaSchemas(cfg->dir.path() / "SCHEMAS");
        con = std::make_unique<TConexaoTeste>(db);
        relogioInstalado = std::make_unique<TRelogioInstalado>(relogio);

        TPFXImportado imp = ImportarDadosPFX(Pfx(), Senha());
        // The certificate has to be in the store under the serial number that Terminal writes to
        // CERTIFICADO_NUMERO.
        TCertStore::Gravar(TSSLStoreLocation::slCurrentUser, "My", Pfx(), *imp.cert);
        const std::string magnitude = LerComOpenSSL(Cert("company.crt")).serial;
        // A serial number is a signed integer in the certificate, so a first byte of 80 or more
        // takes a zero byte in front: "8F12" becomes "008F12", while "7A01" stays. The character
        // comparison also covers A to F, which sort after the digits.
        serie_ = (magnitude[0] >= '8' ? "00" : "") + magnitude;

        Empresa(1);
        bobina = (cfg->dir.path() / "bobina.prn").string();
        // The receipts go to a plain file in the temporary folder, which Copias reads.
        Terminal("FILE:" + bobina);
        // The third method has a null ID_NFE, for tests of a payment without that code. Venda pays
        // with method 1.
        db.Exec(
            "insert into TB_FORMA_PAGAMENTO (ID, ATIVO, TIPO, DESCRICAO, ID_NFE) values "
            "(1, 'S', 1, 'DINHEIRO', 1), (2, 'S', 3, 'CARTAO CREDITO', 3), (3, 'S', 9, 'OUTROS', null)");

        tef.db = &db;
        nota = std::make_unique<TdtmNotaEletronica>(*con, *cfg->ini);
        nota->TimeOutWebServices = 2000;
        // The module gets plain pointers to members of the fixture, so they have to outlive it.
        // They are declared before nota, and TearDown destroys nota first.
        nota->DefinirMensagens(&msgs);
        nota->DefinirMensagemStatus(&status);
        nota->DefinirTef(&tef);
        nota->ConfigurarNFe();
        // Comes after ConfigurarNFe so that the simulated authority's endpoint file is the last
        // one set.
        Servicos(sefaz_->ArquivoServicos().string());
    }
    void TearDown() override {
        nota.reset();
        // Both paths point into this test's folder and are set outside the fixture, so they are
        // cleared once the module is gone.
        DefinirArquivoRaizesExtras("");
        DefinirArquivoChaveSegredo("");
    }

    // Setting the path alone is not enough: the parameters and the service table are read again
    // from the new file. A test may call this midway to change the authority.
    void Servicos(const std::string& arquivo) {
        nota->VIVaNFe1.Configuracoes().Arquivos().SetIniServicos(arquivo);
        nota->VIVaNFe1.Configuracoes().WebServices().LerParams();
        nota->VIVaNFe1.CarregarTabelaServicos(false);
    }
    // The endpoint file with every address on a port nothing listens on.
    void AutoridadeParada() { AutoridadeEm("127.0.0.1:" + std::to_string(PortaLivre())); }
    // The endpoint file with every address's host and port replaced
    // ("127.0.0.1:4433/prefixo").
    void AutoridadeEm(const std::string& hostPorta) {
        const std::string ini = ReadFile(sefaz_->ArquivoServicos());
        const std::string outra =
            SubstituirTexto(ini, "127.0.0.1:" + std::to_string(sefaz_->Porta()), hostPorta);
        const std::string arquivo = (cfg->dir.path() / "outra.ini").string();
        // The temporary stream closes at the end of this statement, so the file is complete when
        // Servicos reads it.
        std::ofstream(arquivo) << outra;
        Servicos(arquivo);
    }

    // Replaces the company, so a test can call it again with another crt and still have a single
    // row.
    void Empresa(int crt) {
        db.Exec("delete from TB_EMPRESA");
        TQuery q(*con);
        q.SetSQL(
            "insert into TB_EMPRESA (ID_EMPRESA, CRT, RAZAO_SOCIAL, NOME_FANTASIA, CNPJ, IE, IM, CNAE, FONE, "
            "ENDERECO, NUMERO, BAIRRO, CIDADE, CEP) values (1, :crt, 'EMPRESA TESTE LTDA', 'LOJA TESTE', "
            "'12345678000195', '110042490114', '40512345', '4712100', '1133334444', 'RUA DAS FLORES', '100', "
            "'CENTRO', 3550308, 1001000)");
        q.ParamByName("crt") = crt;
        q.ExecSQL();
    }
    void Terminal(const std::string& porta) {
        // Removes the rows of all terminals, leaving kCaixa as the only one, with its last number
        // back at 0.
        db.Exec("delete from TB_CONFIGURACAO");
        TQuery q(*con);
        q.SetSQL(
            "insert into TB_CONFIGURACAO (NUMERO_CAIXA, TIPO_APLICATIVO, IMPRESSORA, CERTIFICADO_NUMERO, "
            "CERTIFICADO_SENHA, WS_TIPO_AMBIENTE, WS_UF_DESTINO, NFCE_TOKEN_ID, NFCE_TOKEN_NUMERO, "
            "IMP_MODELO, "
            "IMP_PORTA, IMP_PAGINA_CODIGO, NFCE_ULTIMO_NUMERO, IMP_VELOCIDADE) values (:caixa, 'NFCE', "
            "'ESCPOS (COMUNICAÇÃO DIRETA)', :serie, :senha, 'H', 'SP', '000001', :csc, 'ppTexto', :porta, "
            "'pcUTF8', 0, 9600)");
        q.ParamByName("caixa") = kCaixa;
        q.ParamByName("serie") = serie_;
        q.ParamByName("senha") = ProtegerSegredo(Senha());
        q.ParamByName("csc") = ProtegerSegredo(kCSC);
        q.ParamByName("porta") = porta;
        q.ExecSQL();
    }

    // An open sale: one item of 2 × 1.50 (approximate taxes 0.30 federal,
    // 0.20 state, 0.10 municipal) paid with 5.00 in cash.
    void Venda(int numero, int tipoEmissao = 1) {
        const std::string n = std::to_string(numero);
        // The total is a fixed 3.00 and is not derived from the items, so a test that adds an Item
        // has to update VL_TOTAL_NF itself.
        db.Exec(
            "insert into TB_NFE (SERIE, NUMERO, ID_EMPRESA, SITUACAO, TIPO_EMISSAO, VL_TOTAL_NF) values "
            "(1, " +
            n + ", 1, 'A', " + std::to_string(tipoEmissao) + ", 3.00)");
        Item(numero, 1, "2", "1.5", "'102'");
        db.Exec("insert into TB_NFE_PAGAMENTO (SERIE, NUMERO, FORMA_PAGAMENTO, VALOR) values (1, " + n +
                ", 1, 5.00)");
    }
    // The arguments are pasted into the SQL as they are: amounts need a decimal point, and cst
    // brings its own quotes, as in "'102'". The product ID is 100 plus the item number, so item 1
    // is product 101.
    void Item(int numero, int item, const std::string& qtd, const std::string& unitario,
              const std::string& cst, const std::string& extra = "") {
        db.Exec(
            "insert into TB_NFE_ITEM (SERIE, NUMERO, ITEM, ID_PRODUTO, GTIN, DESCRICAO, CFOP, UND, "
            "QUANTIDADE, "
            "VL_UNITARIO, VL_DESCONTO, VL_DESCONTO_RATEIO, VL_OUTROS, VL_OUTROS_RATEIO, ORIGEM, CST, NCM, "
            "PIS_CST, COFINS_CST, IN_VL_FEDERAL, IN_VL_ESTADUAL, IN_VL_MUNICIPAL, CEST) values (1, " +
            std::to_string(numero) + ", " + std::to_string(item) + ", " + std::to_string(100 + item) +
            ", null, 'REFRIGERANTE LATA', 5102, 'UN', " + qtd + ", " + unitario + ", 0, 0, 0, 0, 0, " + cst +
            ", '22021000', '99', '99', 0.30, 0.20, 0.10, '0300700')");
        // extra is the SET list of an update, such as "VL_DESCONTO = 0.50", applied to this item
        // only.
        if (!extra.empty())
            db.Exec("update TB_NFE_ITEM set " + extra + " where SERIE = 1 and NUMERO = " +
                    std::to_string(numero) + " and ITEM = " + std::to_string(item));
    }

    std::string Q(const std::string& sql) { return db.Scalar(sql); }
    // coluna may be any SQL expression over the row, which Linha relies on.
    std::string Coluna(int numero, const std::string& coluna) {
        return Q("select " + coluna + " from TB_NFE where SERIE = 1 and NUMERO = " + std::to_string(numero));
    }
    // concat_ws skips nulls, which would shift the later parts, so each nullable column gets a
    // placeholder. An open sale with nothing else filled in reads "A|-|-|-|-|null".
    std::string Linha(int numero) {
        return Coluna(numero,
                      "concat_ws('|', SITUACAO, coalesce(CSTAT, '-'), coalesce(XMOTIVO, '-'), "
                      "coalesce(CHAVE_ACESSO, '-'), coalesce(NPROT, '-'), coalesce(DHRECBTO, 'null'))");
    }
    std::string XML(int numero) { return Coluna(numero, "XML"); }
    int Copias() {
        // A missing file means that nothing was printed. Otherwise each occurrence of the title
        // counts as one copy.
        if (!fs::exists(bobina)) return 0;
        const std::string b = ReadFile(bobina);
        int n = 0;
        for (auto p = b.find("Documento Auxiliar"); p != std::string::npos;
             p = b.find("Documento Auxiliar", p + 1))
            ++n;
        return n;
    }
    std::vector<std::string> Erros() const {
        std::vector<std::string> r;
        for (const auto& v : msgs.Vistas)
            if (v.Tipo == "Erro") r.push_back(v.Titulo + "|" + v.Texto);
        return r;
    }
    // Schema-valid (an authorised document, or one issued offline) and its
    // signature verifies.
    void ConferirDocumento(const std::string& xml) {
        const char* schema =
            xml.find("<nfeProc") != std::string::npos ? "procNFe_v4.00.xsd" : "nfe_v4.00.xsd";
        ConferirXml(xml, "--schema '" + (cfg->dir.path() / "SCHEMAS" / schema).string() + "'");
        // The signature is checked on the NFe element alone, without its nfeProc wrapper.
        // TextoEntre drops both markers, so they are put back; the opening one has no ">" so that
        // the element's attributes are kept.
        const std::string nfe = "<NFe" + TextoEntre(xml, "<NFe", "</NFe>") + "</NFe>";
        std::string saida;
        // Without a DTD, xmlsec1 has to be told that Id is the identifying attribute of infNFe, or
        // the signature's reference would not resolve. Exit code 0 means verified, and the tool's
        // output is shown on failure.
        EXPECT_EQ(
            RodarSobreXml(
                nfe, "xmlsec1 --verify --trusted-pem '" + Cert("ca.crt").string() + "' --id-attr:Id infNFe",
                "", &saida),
            0)
            << saida;
    }
    // Checks the schema only, always the one of the bare document, and leaves the signature alone.
    void ConferirNFe(const std::string& xml) {
        ConferirXml(xml, "--schema '" + (cfg->dir.path() / "SCHEMAS" / "nfe_v4.00.xsd").string() + "'");
    }
    // Returns the text between the first de and the next ate without either marker, or an empty
    // string when one of them is missing.
    static std::string TextoEntre(const std::string& s, const std::string& de, const std::string& ate) {
        const auto a = s.find(de);
        const auto b = s.find(ate, a == std::string::npos ? 0 : a);
        if (a == std::string::npos || b == std::string::npos) return {};
        return s.substr(a + de.size(), b - a - de.size());
    }

    static inline TSefazSimulada* sefaz_ = nullptr;
    // Members are destroyed in reverse order, so the database goes after the connection and the
    // module that use it.
    TestDatabase db;
    std::unique_ptr<ConfigTeste> cfg;
    std::unique_ptr<TConexaoTeste> con;
    StoresTemporarios stores;
    TRelogioTeste relogio{EncodeDateTime(2026, 3, 9, 14, 30, 0), -180};
    std::unique_ptr<TRelogioInstalado> relogioInstalado;
    TMensagensRoteiro msgs;
    TStatusRoteiro status;
    TTefGravador tef;
    std::unique_ptr<TdtmNotaEletronica> nota;
    std::string bobina;
    std::string serie_;
};

}  // namespace pdv::test
