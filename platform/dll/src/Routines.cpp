#include "dll/Routines.h"

#include <libintl.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "edita/InstallDirs.h"
#include "vcl/TControl.h"
#include "win/ModuleFolders.h"

namespace Dll {

namespace {

constexpr const char* kDomain = "edita";

// The catalogues (<lang>/LC_MESSAGES/edita.mo) live in locale/ beside this package in the build
// tree, and in the installed tree's share/locale, found from this package's own folder. The
// folder beside the package is looked at first because it exists only in a build tree, while the
// installed tree's place, taken from a build tree, may name a system folder without them.
void BindCatalogue() {
  static const bool bound = [] {
    if (const std::filesystem::path here = Win::ModuleFolder(reinterpret_cast<const void*>(&BindCatalogue));
        !here.empty()) {
      std::error_code ec;
      const std::filesystem::path beside = here / "locale";
      const std::filesystem::path dir =
          std::filesystem::is_directory(beside, ec) ? beside : (here / EDITA_LOCALEDIR_FROM_PACKAGEDIR).lexically_normal();
      bindtextdomain(kDomain, dir.c_str());
    }
    bind_textdomain_codeset(kDomain, "UTF-8");
    return true;
  }();
  (void)bound;
}

Vcl::String Translate(const Vcl::String& text) {
  if (text.IsEmpty() || text.View().find('\0') != std::string_view::npos) return text;
  const std::string utf8 = Vcl::ToUtf8(text);
  const char* translated = dgettext(kDomain, utf8.c_str());
  if (translated == utf8.c_str() || utf8 == translated) return text;
  return Vcl::FromUtf8(translated);
}

}  // namespace

void Trad(Vcl::TComponent* window) {
  if (window == nullptr) return;
  BindCatalogue();
  const auto translate = [](Vcl::TComponent* c) {
    if (auto* control = dynamic_cast<Vcl::TControl*>(c)) control->SetCaption(Translate(control->Caption()));
  };
  translate(window);
  for (int i = 0; i < window->ComponentCount(); ++i) translate(window->Components(i));
}

Vcl::String TradTexto(const Vcl::String& text) {
  BindCatalogue();
  return Translate(text);
}

bool EmptyString(const Vcl::String& s) {
  for (char c : s.View())
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

}  // namespace Dll
