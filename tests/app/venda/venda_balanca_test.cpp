// The sale screen with the real weighed-item label decoder and the real
// scale component: labels of the store's scale by config.ini's mask, and
// the "/" key against the simulated scale on a pseudo-terminal.
#include <gtest/gtest.h>

#include "fiscal_core/viva_validador.h"
#include "tests/app/apoio/venda_teste.h"
#include "tests/printing/balanca_simulada.h"
#include "tests/support/mensagem_teste.h"

namespace pdv {
namespace {

struct VendaBalanca : test::TVendaTeste {
    // The twelve digits with their EAN-13 check digit (`errado`: another one).
    static std::string Etiqueta(const std::string& doze, bool errado = false) {
        const int dv = std::stoi(CalcularDigitoGTIN(doze));
        return doze + std::to_string(errado ? (dv + 1) % 10 : dv);
    }
    std::string Item() {
        return Q(
            "select concat_ws('|', CodigoBrivo, QUANTIDADE, VL_UNITARIO, VL_PRODUTO) from TB_NFE_ITEM "
            "order by ITEM desc limit 1");
    }
    // config.ini's BALANCA section, written anew.
    void Balanca(const std::string& modelo, const std::string& porta, int baud = 9600) {
        const auto arquivo = cfg->dir.path() / "config.ini";
        std::string texto = test::ReadFile(arquivo);
        texto = texto.substr(0, texto.find("[BALANCA]"));
        std::ofstream(arquivo, std::ios::trunc) << texto << "[BALANCA]\nModelo=" << modelo
                                                << "\nPorta=" << porta << "\nBaudrate=" << baud << "\n";
    }
};

TEST_F(VendaBalanca, EtiquetaComTotalVendeOCodigoEOPesoPeloPreco) {
    // The demo mask "2CCCCCTTTTTTDV": code 20001 for 19,95 at 39,90 the kilo.
    TelaComVenda();
    Vender(Etiqueta("220001001995"));
    EXPECT_TRUE(msgs.Vistas.empty()) << Ultima()->Texto;
    EXPECT_EQ(Item(), "20001|0.5000|39.9000000000|19.95");

    // The unit-price answer is the product's sale price.
    double preco = 0;
    v->VIVaInStore1GetPrecoUnitario("20001", preco);
    EXPECT_DOUBLE_EQ(preco, 39.9);
    EXPECT_EQ(test::MensagemDe<EDatabaseError>([&] { v->VIVaInStore1GetPrecoUnitario("29999", preco); }),
              "Produto não encontrado! 29999");

    // A label of a product that does not exist fails in the decoder's
    // question: the text stays for correction.
    const std::string desconhecido = Etiqueta("229999001995");
    v->SetDigitacao(desconhecido);
    EXPECT_EQ(test::MensagemDe<EDatabaseError>([&] { v->Tecla(U'\r'); }), "Produto não encontrado! 29999");
    EXPECT_EQ(v->Digitacao(), desconhecido);

    // A wrong check digit: its message, and the text stays.
    const std::string errada = Etiqueta("220001001995", true);
    v->SetDigitacao(errada);
    EXPECT_EQ(test::MensagemDe<EVIVaException>([&] { v->Tecla(U'\r'); }),
              "Digito verificador do código EAN13 inválido!");
    EXPECT_EQ(v->Digitacao(), errada);
    EXPECT_EQ(Q("select count(*) from TB_NFE_ITEM"), "1");

    // Thirteen characters with another first character are a product code.
    v->SetDigitacao("");
    Vender("7891000100011");
    EXPECT_EQ(msgs.Vistas.back().Titulo, "Vender Item");
    EXPECT_EQ(msgs.Vistas.back().Texto, "Produto não encontrado! 7891000100011");
}

TEST_F(VendaBalanca, EtiquetaComPesoEPesoZeroVendeUm) {
    Ini("MascaraBalanca=2CCCCCPPPPPDV\n");  // into [CAIXA], the file's last section
    TelaComVenda();
    Vender(Etiqueta("220001015000"));
    EXPECT_EQ(Item(), "20001|1.5000|39.9000000000|59.85");
    // The code keeps its leading zeros.
    db.Exec(
        "insert into produto (Codigo, CodigoPalm, Ativo, descricao, NCM, unidade, precoVenda, classfiscal, "
        "DefinicaoBC, DefinicaoPisCofins, TipoItem) values ('00123', 90, 'Sim', 'PRESUNTO KG', '04061010', "
        "'KG', 20, '04061010', '1', '1', 'M'); insert into saldos (Filial, Local, Codigo, Saldo_Atual) "
        "values "
        "('01', '01', '00123', 10)");
    Vender(Etiqueta("200123002500"));
    EXPECT_TRUE(msgs.Vistas.empty()) << Ultima()->Texto;
    EXPECT_EQ(Item(), "00123|0.2500|20.0000000000|5.00");
    Vender(Etiqueta("220001000000"));
    EXPECT_EQ(Item(), "20001|1.0000|39.9000000000|39.90");
    // Twelve characters are a plain code (with quantity 1).
    Vender("220001000000");
    EXPECT_EQ(msgs.Vistas.back().Texto, "Produto não encontrado! 220001000000");
    EXPECT_EQ(Q("select count(*) from TB_NFE_ITEM"), "3");
}

TEST_F(VendaBalanca, PrefixoDeDoisCaracteresNuncaCasa) {
    Ini("MascaraBalanca=22CCCCTTTTTTDV\n");
    TelaComVenda();
    Vender(Etiqueta("220001001995"));
    EXPECT_EQ(msgs.Vistas.back().Texto, "Produto não encontrado! " + Etiqueta("220001001995"));
    EXPECT_EQ(Q("select count(*) from TB_NFE_ITEM"), "0");
}

TEST_F(VendaBalanca, PesoLidoVaiAoCampoComAsterisco) {
    test::TPassoBalanca p;
    p.espera = "\x05";
    p.quadros = {
        "\x02"
        "001250\x03"};
    test::TBalancaSimulada balanca({p});
    Balanca("balFilizola", balanca.Porta());
    TelaComVenda();
    Digitar("/");
    EXPECT_EQ(v->Digitacao(), "1,25*");
    EXPECT_EQ(ajustes.back(), TAjusteDigitacao::CursorNoFim);
    EXPECT_EQ(status.Vistos,
              (std::vector<std::string>{"Balança|Aguarde, lendo o peso da balança...", "fechar"}));
    EXPECT_FALSE(v->VIVaBAL1.Ativo());
    EXPECT_FALSE(v->VIVaBAL1.Device().Serial.Aberto());
    Vender("20001");
    EXPECT_TRUE(msgs.Vistas.empty()) << Ultima()->Texto;
    EXPECT_EQ(Item(), "20001|1.2500|39.9000000000|49.88");
    EXPECT_EQ(balanca.Encerrar(), "\x05");
}

TEST_F(VendaBalanca, ResultadosQueNaoSaoPeso) {
    struct Caso {
        const char* modelo;
        const char* quadro;
        int vezes;
        const char* mensagem;
    };
    const Caso casos[] = {
        {"balFilizola",
         "\x02"
         "SSSSSS\x03",
         1, "Sobrecarga de Peso"},
        {"balFilizola",
         "\x02"
         "NNNNNN\x03",
         1, "Peso Negativo"},
        // Unstable is read again until the time-out (of the test clock).
        {"balFilizola",
         "\x02"
         "IIIIII\x03",
         80, "Instável"},
        // An answer that cannot be read.
        {"balToledo2090", "sem segunda linha\r", 1, "Peso não foi recebido"},
    };
    TelaComVenda();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        test::TPassoBalanca p;
        p.espera = "\x05";
        p.quadros = {c.quadro};
        p.vezes = c.vezes;
        test::TBalancaSimulada balanca({p});
        Balanca(c.modelo, balanca.Porta());
        msgs.Vistas.clear();
        v->SetDigitacao("");
        v->Tecla(U'/');
        ASSERT_EQ(msgs.Vistas.size(), 1u);
        EXPECT_EQ(msgs.Vistas[0].Tipo, "Erro");
        EXPECT_EQ(msgs.Vistas[0].Titulo, "Balança");
        EXPECT_EQ(msgs.Vistas[0].Texto, c.mensagem);
        EXPECT_EQ(v->Digitacao(), "");
        EXPECT_FALSE(v->VIVaBAL1.Ativo());
        EXPECT_FALSE(v->VIVaBAL1.Device().Serial.Aberto());
        balanca.Encerrar();
    }
}

TEST_F(VendaBalanca, ConfiguracaoDaBalanca) {
    TelaComVenda();
    v->Tecla(U'/');
    ASSERT_EQ(msgs.Vistas.size(), 1u);
    EXPECT_EQ(msgs.Vistas[0].Tipo, "Informar");
    EXPECT_EQ(msgs.Vistas[0].Titulo, "Balança");
    EXPECT_EQ(msgs.Vistas[0].Texto, "Nenhuma balança configurada!");
    Balanca("balToledo", "  ");
    EXPECT_EQ(test::MensagemDe<std::runtime_error>([&] { v->Tecla(U'/'); }),
              "Porta de conexão a balança não foi configurada!");
    Balanca("balToledo", "/dev/null", 0);
    EXPECT_EQ(test::MensagemDe<std::runtime_error>([&] { v->Tecla(U'/'); }),
              "Velocidade de conexão a balança não foi configurada!");
    // A port that does not exist fails to open, and leaves the scale inactive.
    Balanca("balToledo", "/dev/ttyNAOEXISTE");
    EXPECT_THROW(v->Tecla(U'/'), std::exception);
    EXPECT_FALSE(v->VIVaBAL1.Ativo());
    EXPECT_EQ(status.Vistos, std::vector<std::string>{});
}

}  // namespace
}  // namespace pdv
