// The fiscal module's fixed tables and routines: the SAT makers, the stored
// element names, the receipt printer's port rule, the folders and the GUID.
#include "app/core/fiscal/ajustes_nota_eletronica.h"

#include <gtest/gtest.h>

#include <set>

#include "app/core/fiscal/nota_eletronica.h"
#include "platform/texto.h"

namespace pdv {
namespace {

// Walks the published list of makers and looks up each name, so that the list, the lookup and the
// table keep the same order and content. Eight names plus the empty piece after the last line
// break make nine.
TEST(AjustesNotaEletronica, EveryListedMakerReadsBackAsItsOwnRow) {
    const std::vector<std::string> nomes = DividirTexto(GetModelosSATSuportados(), "\r\n");
    // The text ends with CR LF: the last piece is empty.
    ASSERT_EQ(nomes.size(), 9u);
    EXPECT_EQ(nomes.back(), "");
    const std::vector<std::string> esperados = {"Bematech", "DIMEP", "Emulador", "Kryptus",
                                                "Sweda",    "Tanca", "Daruma",   "MF-e Integrador"};
    for (size_t i = 0; i < esperados.size(); ++i) {
        EXPECT_EQ(nomes[i], esperados[i]);
        const TSatModelo m = GetModeloSAT(nomes[i]);
        EXPECT_EQ(m.Fabricante, ModelosSAT()[i].Fabricante);
        EXPECT_EQ(m.NomeDll, ModelosSAT()[i].NomeDll);
        // Index 7, the last row, is the one maker handled by the XML integrator; the other seven
        // go through a library.
        EXPECT_EQ(m.Tipo, i == 7 ? TVIVaSATModelo::mfe_Integrador_XML : TVIVaSATModelo::satDinamico_stdcall);
        EXPECT_FALSE(m.UTF8);
        EXPECT_EQ(m.PaginaCodigo, 0);
    }
}

// The lookup ignores letter case but does not trim: "Emulador " with a trailing blank is unknown.
// An unknown name gives an empty model with no type instead of an error.
TEST(AjustesNotaEletronica, MakerLookupIgnoresCaseAndClearsForUnknown) {
    EXPECT_EQ(GetModeloSAT("emulador").PathDll("/app/"), "/app/SAT_DLL/Emulador/SAT.so");
    EXPECT_EQ(GetModeloSAT("mf-E INTEGRADOR").Tipo, TVIVaSATModelo::mfe_Integrador_XML);
    EXPECT_EQ(GetModeloSAT("BEMATECH").PathDll("/app/"), "/app/SAT_DLL/Bematech/BemaSAT32.so");
    for (const char* nome : {"", "Epson", "Emulador "}) {
        const TSatModelo m = GetModeloSAT(nome);
        EXPECT_EQ(m.Tipo, TVIVaSATModelo::satNenhum) << nome;
        EXPECT_TRUE(m.UTF8) << nome;
        EXPECT_EQ(m.Fabricante, "") << nome;
        // With no folder and no library name, just the fixed parts of the path are left, hence the
        // double slash.
        EXPECT_EQ(m.PathDll("/app/"), "/app/SAT_DLL//") << nome;
    }
}

// Takes each name of an enumeration's own table to its value and back. A name added to the table
// is covered without touching this test. The ASSERT comes before the optional is read, and it
// leaves just this helper, not the calling test.
template <class E, class F>
void ConferirNomes(F strTo) {
    for (const auto nome : NomesEnumerado<E>::nomes) {
        const std::optional<E> e = strTo(nome);
        ASSERT_TRUE(e.has_value()) << nome;
        EXPECT_EQ(NomeElemento(*e), nome);
    }
}

TEST(AjustesNotaEletronica, StoredElementNamesReadBack) {
    ConferirNomes<TVIVaPosPrinterModelo>(TdtmNotaEletronica::StrToModeloPosPrinter);
    ConferirNomes<TVIVaPosPaginaCodigo>(TdtmNotaEletronica::StrToPaginaCodigo);
    ConferirNomes<TVIVaSATModelo>(TdtmNotaEletronica::StrToModeloSAT);
    // The lookup is exact: another letter case or a blank is no element.
    for (const char* nome : {"", "ppescposepson", "ppEscPosEpson ", "Epson"})
        EXPECT_FALSE(StrToModeloPosPrinter(nome).has_value()) << nome;
    for (const char* nome : {"PC850", "850", "pc1251"})
        EXPECT_FALSE(StrToPaginaCodigo(nome).has_value()) << nome;
    EXPECT_FALSE(StrToModeloSAT("Emulador").has_value());
}

// Serial, parallel and device paths, files and TCP addresses are passed on as written, and other
// names are taken as print queues and get "RAW:" in front. COMPRAS starts like a serial port but
// has no port number, so it is a queue. A name that already has the prefix does not get it twice.
TEST(AjustesNotaEletronica, ReceiptPrinterPortRule) {
    const std::pair<const char*, const char*> casos[] = {
        {"COM3", "COM3"},
        {"com12", "com12"},
        {"\\\\.\\COM4", "\\\\.\\COM4"},
        {"LPT1", "LPT1"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/usb/lp0", "/dev/usb/lp0"},
        {"FILE:x.prn", "FILE:x.prn"},
        {"cupom.txt", "cupom.txt"},
        {"/tmp/saida.prn", "/tmp/saida.prn"},
        {"TCP:127.0.0.1:9100", "TCP:127.0.0.1:9100"},
        {"Bobina", "RAW:Bobina"},
        {"IMPRESSORA_COMPRAS", "RAW:IMPRESSORA_COMPRAS"},
        {"COMPRAS", "RAW:COMPRAS"},
        {"USB", "RAW:USB"},
        {"RAW:Caixa01", "RAW:Caixa01"},
        {"", "RAW:"},
    };
    for (const auto& [imp, porta] : casos) EXPECT_EQ(PortaPosPrinter(imp), porta) << imp;
}

// The folders hang from the application folder and the log names from the log folder. Month and
// day are padded to two digits, which keeps the daily names at one length.
TEST(AjustesNotaEletronica, FoldersAndDailyLogNames) {
    const TPastasFiscais p = CalcularPastasFiscais("/app/", "/app/LOG/", EncodeDate(2026, 3, 9));
    EXPECT_EQ(p.PathSchemas, "/app/SCHEMAS/");
    EXPECT_EQ(p.PathArqDFe, "/app/DOCUMENTOS/");
    EXPECT_EQ(p.PathPDF, "/app/DOCUMENTOS/PDF/");
    EXPECT_EQ(p.PathArquivos, "/app/DOCUMENTOS/ARQUIVOS/");
    EXPECT_EQ(p.PathTmp, "/app/DOCUMENTOS/TMP/");
    EXPECT_EQ(p.ArqLogSAT, "/app/LOG/SAT_20260309.TXT");
    EXPECT_EQ(p.ArqLogIntegrador, "/app/LOG/INTEGRADOR_20260309.TXT");
    EXPECT_EQ(p.ArqLogPosPrinter, "/app/LOG/POSPRINTER_20260309.TXT");
}

// The text has 36 characters plus two braces, 38 in all. The opening brace shifts the usual
// positions by one: dashes at 9, 14, 19 and 24, the version digit at 15 and the variant digit at
// 20, which may be 8, 9, A or B.
TEST(AjustesNotaEletronica, GuidsAreDistinctBracedUpperCaseVersion4) {
    std::set<std::string> vistos;
    for (int i = 0; i < 200; ++i) {
        const std::string g = TdtmNotaEletronica::GetGUID();
        ASSERT_EQ(g.size(), 38u) << g;
        EXPECT_EQ(g.front(), '{');
        EXPECT_EQ(g.back(), '}');
        for (size_t k : {9u, 14u, 19u, 24u}) EXPECT_EQ(g[k], '-') << g;
        EXPECT_EQ(g[15], '4') << g;
        EXPECT_NE(std::string("89AB").find(g[20]), std::string::npos) << g;
        for (size_t k = 1; k < 37; ++k)
            if (g[k] != '-') {
                EXPECT_NE(std::string("0123456789ABCDEF").find(g[k]), std::string::npos) << g;
            }
        // The set drops repeats, so its final size of 200 shows that no two of the generated
        // values were equal.
        vistos.insert(g);
    }
    EXPECT_EQ(vistos.size(), 200u);
}

// Codes 1 and 2 both give the simplified regime and 3 the normal one. For another code the setting
// stays empty instead of falling back to a regime the company may not have.
TEST(AjustesNotaEletronica, RegimeOnlyForKnownCrt) {
    TLinhaConfiguracaoFiscal cfg;
    TPastasFiscais pastas;
    const std::pair<int, std::optional<TpcnRegTrib>> casos[] = {
        {1, TpcnRegTrib::RTSimplesNacional},
        {2, TpcnRegTrib::RTSimplesNacional},
        {3, TpcnRegTrib::RTRegimeNormal},
        {7, std::nullopt},
        {0, std::nullopt},
    };
    for (const auto& [crt, regime] : casos) {
        TLinhaEmpresaFiscal empresa;
        empresa.CRT = crt;
        EXPECT_EQ(AjustesSAT(cfg, empresa, pastas, "/app/", 1).emit_cRegTrib, regime) << crt;
    }
}

}  // namespace
}  // namespace pdv
