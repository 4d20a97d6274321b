// Independent checks of the fiscal XML the tests write: xmllint for
// well-formedness, schemas and XPath values, xmlsec1 for signatures.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/certificados_teste.h"
#include "tests/support/test_support.h"

namespace pdv::test {

inline std::string CaminhoSchema(const std::string& pacoteEArquivo) {
    return (SharedDir() / "reference/nfe-schemas" / pacoteEArquivo).string();
}

// Writes the text to `pasta`/`nome` and returns the path.
inline std::string GravarXml(const TempDir& pasta, const std::string& nome, const std::string& xml) {
    std::string arquivo = pasta.str() + "/" + nome;
    std::ofstream(arquivo, std::ios::binary) << xml;
    return arquivo;
}

// Runs a tool on the text; its exit status and output.
inline int RodarSobreXml(const std::string& xml, const std::string& antes, const std::string& depois,
                         std::string* saida = nullptr) {
    TempDir dir;
    std::string arquivo = GravarXml(dir, "doc.xml", xml);
    int status = -1;
    std::string s = RunCommand(antes + " '" + arquivo + "' " + depois + " 2>&1", &status);
    if (saida) *saida = s;
    return status;
}

// xmllint must accept the text (well-formed, and valid with --schema).
inline void ConferirXml(const std::string& xml, const std::string& argumentos) {
    std::string saida;
    int status = RodarSobreXml(xml, "xmllint --noout " + argumentos, "", &saida);
    EXPECT_EQ(status, 0) << argumentos << "\n" << saida << "\n" << xml;
}

// xmllint's string value of an XPath expression on the text.
inline std::string XPathTexto(const std::string& xml, const std::string& expressao) {
    std::string saida;
    int status = RodarSobreXml(xml, "xmllint --xpath \"string(" + expressao + ")\"", "", &saida);
    EXPECT_EQ(status, 0) << expressao << "\n" << saida;
    // xmllint ends its answer with a line break of its own.
    if (!saida.empty() && saida.back() == '\n') saida.pop_back();
    return saida;
}

// xmlsec1's verdict on the text, trusting the test CA; `idAttr` names the
// element whose Id attribute the reference points at.
inline bool XmlsecAceita(const std::string& xml, const std::string& idAttr, std::string* saida = nullptr) {
    std::string cmd = "xmlsec1 --verify --trusted-pem '" + Cert("ca.crt").string() + "'";
    if (!idAttr.empty()) cmd += " --id-attr:Id " + idAttr;
    std::string s;
    const int status = RodarSobreXml(xml, cmd, "", &s);
    if (saida) *saida = s;
    return status == 0;
}

}  // namespace pdv::test
