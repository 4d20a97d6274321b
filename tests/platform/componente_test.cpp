/*
 * Exercises ownership and free notification between components, and then the log line writer. A
 * TRecibo keeps a plain pointer to its printer and registers with it, so the printer's destruction
 * reaches TratarNotificacao, which clears the pointer. The log test installs a fixed clock to make
 * the stamps exact, and ends with four threads appending to the same file.
 */
#include "platform/componente.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "platform/arquivos.h"
#include "platform/relogio.h"
#include "tests/support/test_support.h"

namespace pdv {
namespace {

// A receipt printer linked to a printer, both ways, as the receipts are.
class TImpressora : public TVIVaComponent {
  public:
    using TVIVaComponent::TVIVaComponent;
};

// Holds a printer it does not own. The registration has to follow the pointer: the old printer is
// told to forget this receipt before the new one is stored, and the destructor does the same, or a
// printer that lives longer would notify a freed receipt.
class TRecibo : public TVIVaComponent {
  public:
    using TVIVaComponent::TVIVaComponent;
    ~TRecibo() override { SetPosPrinter(nullptr); }
    void SetPosPrinter(TImpressora* p) {
        if (FPosPrinter) FPosPrinter->RemoveFreeNotification(this);
        FPosPrinter = p;
        if (p) p->FreeNotification(this);
    }
    TImpressora* PosPrinter() const { return FPosPrinter; }
    int avisos = 0;

  protected:
    void TratarNotificacao(TVIVaComponent* c, TOperation op) override {
        TVIVaComponent::TratarNotificacao(c, op);
        ++avisos;
        // Notices about other components arrive here too, for example from siblings under one
        // owner, so the pointer is cleared only when the component going away is the linked one.
        if (op == opRemove && c == FPosPrinter) FPosPrinter = nullptr;
    }

  private:
    TImpressora* FPosPrinter = nullptr;
};

TEST(Componente, LinkForgetsOnlyTheComponentThatGoes) {
    TRecibo recibo;
    auto* a = new TImpressora;
    auto* b = new TImpressora;
    recibo.SetPosPrinter(a);
    delete b;  // another printer going leaves the link alone
    EXPECT_EQ(recibo.PosPrinter(), a);
    delete a;
    EXPECT_EQ(recibo.PosPrinter(), nullptr);

    // The receipt going first: the printer no longer knows it.
    TImpressora c;
    auto* r = new TRecibo;
    r->SetPosPrinter(&c);
    delete r;
    auto* d = new TRecibo;
    d->SetPosPrinter(&c);
    // Linking by itself sends the receipt no notice.
    EXPECT_EQ(d->avisos, 0);
    delete d;
}

TEST(Componente, OwnerDestroysOwnedAndSiblingsHearOfIt) {
    auto* modulo = new TVIVaComponent;
    modulo->SetName("dtmNotaEletronica");
    auto* impressora = new TImpressora(modulo);
    impressora->SetName("VIVaPosPrinter1");
    auto* recibo = new TRecibo(modulo);
    recibo->SetPosPrinter(impressora);
    EXPECT_EQ(modulo->ComponentCount(), 2);
    EXPECT_EQ(impressora->Owner(), modulo);
    EXPECT_EQ(modulo->Components(0)->Name(), "VIVaPosPrinter1");
    // Deleting an owned component directly must both clear the receipt's link and take the
    // component off the owner's list, or the owner would later free it twice.
    delete impressora;
    EXPECT_EQ(recibo->PosPrinter(), nullptr);
    EXPECT_EQ(modulo->ComponentCount(), 1);
    recibo->SetPosPrinter(new TImpressora(modulo));
    delete modulo;  // frees the receipt and the new printer, in any order, cleanly
}

TEST(Componente, LogLineFormsAndHandler) {
    test::TempDir dir;
    TRelogioTeste relogio(EncodeDateTime(2026, 3, 7, 9, 5, 4, 7));
    // Declared after the clock, so it is destroyed before the clock it refers to.
    TRelogioInstalado guarda(relogio);
    const std::string arq = (dir.path() / "SAT_20260307.TXT").string();
    GravarLinhaLog(arq, "Dispositivo", TCarimboLog::Dispositivo);
    GravarLinhaLog(arq, "Impressora", TCarimboLog::Traco);
    GravarLinhaLog(arq, "SAT", TCarimboLog::Ano);
    GravarLinhaLog(arq, "cabeçalho", TCarimboLog::Nenhum);
    int chamadas = 0;
    // The handler gets the bare text, without a stamp, and a flag that starts false. Setting the
    // flag keeps the line out of the file, so "oculta" is missing below while "visivel" is
    // written.
    TVIVaGravarLog trata = [&](const std::string& linha, bool& tratado) {
        ++chamadas;
        EXPECT_FALSE(tratado);
        tratado = linha == "oculta";
    };
    GravarLinhaLog(trata, arq, "oculta", TCarimboLog::Ano);
    GravarLinhaLog(trata, arq, "visivel", TCarimboLog::Ano);
    EXPECT_EQ(chamadas, 2);
    EXPECT_EQ(LerArquivoTexto(arq),
              "-- 07/03 09:05:04:007 Dispositivo\r\n"
              "-- 07/03 09:05:04:007 - Impressora\r\n"
              "07/03/26 09:05:04:007 - SAT\r\n"
              "cabeçalho\r\n"
              "07/03/26 09:05:04:007 - visivel\r\n");
    EXPECT_EQ(std::filesystem::status(arq).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // No file, or one that cannot be written: nothing happens.
    GravarLinhaLog("", "x", TCarimboLog::Ano);
    GravarLinhaLog((dir.path() / "nao" / "existe.txt").string(), "x", TCarimboLog::Ano);

    // Lines from several threads never mix.
    std::vector<std::thread> ts;
    // The lambda copies t because the loop goes on changing it while the threads start.
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                GravarLinhaLog(arq, std::string(100, static_cast<char>('a' + t)), TCarimboLog::Traco);
        });
    for (auto& t : ts) t.join();
    const std::string tudo = LerArquivoTexto(arq);
    size_t linhas = 0;
    for (size_t p = 0; (p = tudo.find("\r\n", p)) != std::string::npos; p += 2) ++linhas;
    // The 5 lines written above plus 4 threads times 200 lines.
    EXPECT_EQ(linhas, 5u + 800u);
}

}  // namespace
}  // namespace pdv
