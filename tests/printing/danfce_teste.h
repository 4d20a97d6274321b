// What the NFC-e receipt suites share: an authorised NFC-e read from its
// XML, an Epson printer at 48 columns on a file port, and the transcript of
// what reached the port through the independent ESC/POS decoder.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nfe_model/pcn_nfe.h"
#include "nfe_services/viva_nfe.h"
#include "printing/pos_printer.h"
#include "printing/viva_nfe_danfe_escpos.h"
#include "tests/printing/device_teste.h"
#include "tests/support/escpos_sim.h"
#include "tests/support/test_support.h"

namespace pdv::test {

// The authorised NFC-e of the receipts: two items with a discount and a
// surcharge, an identified consumer, cash with change, the stored QR code
// and consultation address.
std::string XmlNFCeAutorizada();
std::unique_ptr<TNFe> NFCeAutorizada();

// The receipt suites' golden check: the transcript must equal the
// hand-checked file `nome` of the test data; a differing one is written
// beside the build for review.
void ConferirTranscricao(const std::string& transcricao, const std::string& nome);

// The text with "<" and ">" as "{" and "}": data that prints as it stands
// decodes the same either way.
std::string TrocarSinais(std::string s);

// The receipts' printer: an Epson at 48 columns on a file port in the
// program's folder of the test.
class ReciboTeste : public ::testing::Test {
  protected:
    ReciboTeste();

    // What reached the file port since the last call, then emptied.
    std::string Capturado();
    // The decoded transcript of Capturado(); the stream must decode.
    std::string Transcricao();

    TempDir app_;
    std::string arquivo_;
    TVIVaPosPrinter impressora_{nullptr, std::make_shared<TSpoolerFalso>()};
};

class DanfceTeste : public ReciboTeste {
  protected:
    DanfceTeste();
    ~DanfceTeste() override;

    TVIVaNFe nfe_;
    TVIVaNFeDANFeESCPOS danfe_;
    std::unique_ptr<TNFe> doc_ = NFCeAutorizada();
};

}  // namespace pdv::test
