#include "nfe_model/layout_txt.h"

namespace pdv {

// No version has its table yet: the writer produces no TXT records.
std::string LayoutTXTDaVersao(const std::string&) { return {}; }

}  // namespace pdv
