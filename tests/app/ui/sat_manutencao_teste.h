// The SAT terminal of the demo database (register 2) on the simulated SAT
// library placed under SAT_DLL/Emulador/, with the fiscal module, its SAT
// components, the export into the back-office tables and the ESC/POS
// receipt printed into a capture file, for the SAT maintenance tests.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/core/fiscal/nota_eletronica.h"
#include "app/core/tef/tef_aguardar.h"
#include "app/core/venda/exportacao_brivo.h"
#include "app/sat_componentes/sat_componentes.h"
#include "platform/arquivos.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "tests/app/apoio/cadastro_teste.h"
#include "tests/sat/sat_teste.h"

namespace pdv::test {

// Records what the wait window was asked to do.
struct TAguardarGravado : ITEFAguardar {
    // One string for each recorded call, in call order, with the verb first and the message after
    // it, so a test can check sequence and wording together. SetPermiteCancelar leaves no entry.
    std::vector<std::string> Eventos;
    void ShowAguardar(const std::string& m) override { Eventos.push_back("Mostrar " + m); }
    void FecharAguardar() override { Eventos.push_back("Fechar"); }
    void SetMensagem(const std::string& m) override { Eventos.push_back("Mensagem " + m); }
    void SetPermiteCancelar(bool) override {}
};

// Records the stock jobs started.
struct TEstoqueGravado : IServicosEstoque {
    // Each entry joins the job and its text arguments with spaces; the table passed to
    // RealinharMaterialFull is not recorded. Exportar empties this list, so a test that exports
    // sees just the jobs started afterwards.
    std::vector<std::string> Chamadas;
    void RealinharMaterialFull(const std::string& xref, const std::string& usuario,
                               const TMemTable&) override {
        Chamadas.push_back("Realinhar " + xref + " " + usuario);
    }
    void AcertaReservasPrevisoes(const std::string& usuario) override {
        Chamadas.push_back("Reservas " + usuario);
    }
};

// Records the MF-e fiscal answers asked for.
struct TTefGravado : ITefNotaEletronica {
    std::vector<std::string> Chamadas;
    void SetEstadoSimuladoEcf(TEstadoEcfSimulado) override {}
    // Series and number are joined by a slash, so series 2 with number 15 is stored as "MFE 2/15".
    void MFE_EnviarRespostaFiscalCupom(int serie, int numero) override {
        Chamadas.push_back("MFE " + std::to_string(serie) + "/" + std::to_string(numero));
    }
    void ImprimirTEF() override {}
};

// Fixture whose member order matters: members are destroyed in reverse, so exportacao and nota go
// before sat and the recorders that were handed to them. The callbacks inside sat refer to nota,
// so they must not be called once nota is gone.
struct TSatManutencaoTeste : TCadastroTeste {
    TSatManutencaoTeste() : TCadastroTeste(2) {}

    // The fixed day must stay equal to the DT_EMISSAO literal in Emitir, otherwise the stored sale
    // no longer counts as issued today.
    TRelogioTeste relogio{EncodeDateTime(2026, 1, 15, 10, 0, 0)};
    std::unique_ptr<TRelogioInstalado> instalado;
    TSatSimuladoTeste sim;
    TAguardarGravado aguardar;
    TEstoqueGravado estoque;
    TTefGravado tef;
    std::unique_ptr<TSATComponentes> sat;
    std::unique_ptr<TdtmNotaEletronica> nota;
    std::unique_ptr<TExportacaoBrivo> exportacao;
    std::string bobina;

    // The base SetUp must come first because cfg, db and dtm are used right after it.
    void SetUp() override {
        TCadastroTeste::SetUp();
        DefinirMensagens(&msgs);
        instalado = std::make_unique<TRelogioInstalado>(relogio);
        const std::filesystem::path dll = cfg->dir.path() / "SAT_DLL/Emulador/SAT.so";
        std::filesystem::create_directories(dll.parent_path());
        // copy_file throws when the target already exists, so this relies on a configuration
        // directory that is new for each test.
        std::filesystem::copy_file(PDV_SAT_SIMULADO, dll);
        // Set before Terminal runs, because Terminal writes this path into IMP_PORTA.
        bobina = cfg->dir.str() + "/bobina.prn";
        // The empty model keeps the SAT_MODELO of the demo row. The update runs before the fiscal
        // module is built and configured, so the module finds the device settings in place.
        Terminal("");
        nota = std::make_unique<TdtmNotaEletronica>(dtm->ADConexaoBD, *cfg->ini);
        nota->DefinirMensagens(&msgs);
        nota->DefinirTef(&tef);
        TdtmNotaEletronica& n = *nota;
        // The two objects need each other: sat asks nota for the activation code and the signature
        // at the time of each call, and nota receives sat by pointer below. That is why nota is
        // built first and linked afterwards.
        sat = std::make_unique<TSATComponentes>([&n] { return n.VIVaSAT1GetcodigoDeAtivacao(); },
                                                [&n] { return n.VIVaSAT1GetsignAC(); });
        nota->DefinirSAT(sat.get());
        nota->ConfigurarAplicativo();
        exportacao = std::make_unique<TExportacaoBrivo>(*dtm, msgs, estoque);
    }
    // msgs belongs to the fixture, so the global pointer to it is cleared before the fixture is
    // destroyed.
    void TearDown() override { DefinirMensagens(nullptr); }

    // Terminal 2 for the prepared device, its receipt into the capture file;
    // `modelo` names another maker.
    void Terminal(const std::string& modelo) {
        db.Exec(std::string("update TB_CONFIGURACAO set SAT_SH_ASSINATURA = '") + kAssinaturaAC +
                "', IMP_PORTA = 'FILE:" + bobina + "'" +
                (modelo.empty() ? std::string() : ", SAT_MODELO = '" + modelo + "'") +
                " where NUMERO_CAIXA = 2");
    }

    TVIVaSAT& SAT() { return sat->VIVaSAT1; }

    // A sale the simulated device authorises, stored as row 2/`numero` in
    // "E" with the device's CF-e, issued today.
    void Emitir(int numero) {
        // The order matters: the CF-e is reset, filled from the sample XML and then sent. The key,
        // number and serial stored below are read from the same CF-e after the sending.
        TVIVaSAT& s = SAT();
        s.InicializaCFe();
        s.CFe().SetXMLString(ReadFile(std::string(PDV_SAT_TEST_DATA) + "/venda_sat_simulado.xml"));
        s.EnviarDadosVenda();
        // A failed ASSERT leaves this method alone, before the insert; the calling test goes on
        // without a stored row.
        ASSERT_EQ(s.Resposta().codigoDeRetorno(), 6000) << s.RespostaComando();
        TParams p;
        p.CreateParam("NUMERO") = numero;
        // Keeps the digits of the ID, so a letter prefix does not get into CHAVE_ACESSO.
        p.CreateParam("CHAVE") = ExtrairDigitos(s.CFe().infCFe.ID);
        p.CreateParam("CFE") = s.CFe().ide.nCFe;
        p.CreateParam("SERIE_SAT") = s.CFe().ide.nserieSAT;
        p.CreateParam("XML") = s.CFe().AsXMLString();
        dtm->ADConexaoBD.ExecSQL(
            "insert into TB_NFE (SERIE, NUMERO, ID_EMPRESA, SITUACAO, CHAVE_ACESSO, DT_EMISSAO, DEST_NOME, "
            "DEST_CNPJ_CPF, VL_DESCONTO, VL_PRODUTOS, VL_TOTAL_NF, VL_TROCO, XML, SAT_NUMERO_CFE, "
            "SAT_NUMERO_SERIE, CodigoBrivo, VendedorBrivo) values (2, :NUMERO, 1, 'E', :CHAVE, '2026-01-15', "
            "'CONSUMIDOR DE TESTE', '39053344705', 0, 9.18, 9.18, 0, :XML, :CFE, :SERIE_SAT, '000123', "
            "'002')",
            p);
    }

    // The stored sale exported into the back-office tables; its reference.
    std::string Exportar(int numero) {
        const std::string n = std::to_string(numero);
        // The figures agree with the 9.18 stored by Emitir: 2 x 4.59 = 9.18, PIS 0.65 % of it is
        // 0.0597, stored as 0.06, and COFINS 3 % is 0.2754, stored as 0.28. The single payment
        // below covers the same total.
        db.Exec(
            "insert into TB_NFE_ITEM (SERIE, NUMERO, ITEM, ID_PRODUTO, CodigoBrivo, GTIN, CFOP, QUANTIDADE, "
            "VL_UNITARIO, VL_DESCONTO_RATEIO, VL_PRODUTO, VL_TOTAL, ORIGEM, PIS_CST, PIS_VBASE, "
            "PIS_ALIQUOTA, "
            "PIS_VIMPOSTO, COFINS_CST, COFINS_VBASE, COFINS_ALIQUOTA, COFINS_VIMPOSTO) values (2, " +
            n +
            ", 1, 2, '10002', '7891000100028', 5102, 2, 4.59, 0, 9.18, 9.18, 0, '49', 9.18, 0.65, 0.06, "
            "'49', "
            "9.18, 3.00, 0.28)");
        db.Exec("insert into TB_NFE_PAGAMENTO (SERIE, NUMERO, FORMA_PAGAMENTO, VALOR) values (2, " + n +
                ", 1, 9.18)");
        const std::string xref = exportacao->ExportarLancamento(2, numero);
        estoque.Chamadas.clear();
        return xref;
    }

    std::string Q(const std::string& sql) { return db.Scalar(sql); }
    // A missing capture file means nothing was printed and gives an empty string.
    std::string Capturado() { return ArquivoExiste(bobina) ? LerArquivoBinario(bobina) : std::string(); }
    // Removing a file that does not exist is no error, so this may be called before the first
    // print.
    void LimparCaptura() { std::filesystem::remove(bobina); }
    // Commands the simulated device received, by name.
    int ComandosRecebidos(const std::string& nome) {
        const std::string log = ReadFile(sim.Pasta() + "/log.txt");
        int n = 0;
        // The spaces around the name demand a whole word, so Enviar would not count
        // EnviarDadosVenda. The next search starts at p + 1, inside the match, so two neighbouring
        // names that share one space are both counted.
        for (size_t p = log.find(" " + nome + " "); p != std::string::npos;
             p = log.find(" " + nome + " ", p + 1))
            ++n;
        return n;
    }
};

}  // namespace pdv::test
