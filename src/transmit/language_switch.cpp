/*
 * Looks for any of five Windows-1251 capitals, one byte each, in a text.
 */
#include "transmit/language_switch.hpp"

#include "text/cp1251_literal.hpp"

namespace didada {

using namespace didada::literals;

bool HasRussianSwitchLetter(std::string_view text) { return text.find_first_of("ЧШЭЮЯ"_w) != std::string_view::npos; }

}  // namespace didada
