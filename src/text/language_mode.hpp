#pragma once

namespace didada {

// Which alphabet the keyboard and the receive decoder use. Held by the RU/EN check box
// (checked = Russian); Russian at start.
enum class LanguageMode { Russian, English };

}  // namespace didada
