// Plain-text printing on the default printer: a list of text lines as one
// text job, the lines unchanged (formatting tags print as text), in a small
// fixed-pitch face. The printer's text filter places the lines and breaks
// the pages, so every line prints however long the list.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "printing/spooler.h"

namespace pdv {

class EImprimirSpooler : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The lines on `impressora`, or on the default destination when it is empty.
// No default destination raises "Nenhuma impressora padrão definida!"; a job
// the spooler refuses raises with the spooler's own text.
void ImprimirSpooler(const std::vector<std::string>& linhas, const std::string& impressora);
void ImprimirSpooler(const std::vector<std::string>& linhas, const std::string& impressora,
                     TSpooler& spooler);

// The document of a list: each line with its CR and LF as blanks (a line
// holding a line break is still one line), ended by a line feed; an empty
// list is one form feed, an empty page.
std::string TextoSpooler(const std::vector<std::string>& linhas);

}  // namespace pdv
