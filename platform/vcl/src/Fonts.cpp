// The process's fonts: each family and style found once, in the process's own small fontconfig
// configuration or, for a family it lacks, in the system's (read only then), and opened as one
// FreeType face wrapped for cairo; each face measured once per size. Nothing is released before
// the process ends.
#include "vcl/Fonts.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "vcl/GraphicsObjects.h"
#include "vcl/String.h"
#include "win/Application.h"
#include "win/Codepage.h"

namespace Vcl {

namespace {

// Where Debian's fonts-wine keeps Tahoma and MS Sans Serif: a folder fontconfig does not scan,
// so without it "Tahoma" silently matches another face. EDITA_FONT_DIRS (':'-separated)
// replaces the list; set empty, the process adds no folder.
constexpr const char* kDefaultFontDirs = "/usr/share/wine/fonts";
constexpr const char* kFontDirsVariable = "EDITA_FONT_DIRS";

// MS Sans Serif exists here only as bitmaps, which fontconfig set-ups usually refuse and which
// would not stay crisp when scaled anyway; Tahoma is the scalable face that took its place in
// the classic platform's dialogs, so a fallback for it looks as intended.
constexpr std::pair<std::string_view, std::string_view> kPreferred[] = {{"MS Sans Serif", "Tahoma"}};

// The process's own configuration, tried before the system's: the font folders and caches of a
// stock system configuration, then the metric equivalents below and the preferred faces above, without
// the system's dozens of rule files, which take longer to read than everything else the dialog
// does before its first frame. A family it does not find as asked is looked up again in the
// system configuration, so the system's rules still decide every fallback.
constexpr const char* kOwnFolders = R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <dir>~/.fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <cachedir>~/.fontconfig</cachedir>
</fontconfig>
)";

// A configuration named in the environment is the user's choice: the process then uses only
// the system's way of reading it.
constexpr const char* kConfigurationVariables[] = {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"};

// Families that stand in for another with the same metrics: taking one of them for the other is
// what fontconfig is set up to do, not a fallback worth a report.
constexpr std::pair<std::string_view, std::string_view> kMetricEquivalents[] = {
    {"arial", "liberation sans"},         {"arial", "arimo"},
    {"helvetica", "liberation sans"},     {"times new roman", "liberation serif"},
    {"times new roman", "tinos"},         {"courier new", "liberation mono"},
    {"courier new", "cousine"},
};

// A table of families and their stand-ins as fontconfig aliases, each family's stand-ins in the
// table's order: `binding` and `kind` ("accept", "prefer") as fontconfig's alias rules take them.
std::string Aliases(std::span<const std::pair<std::string_view, std::string_view>> table,
                    std::string_view binding, std::string_view kind) {
  std::string xml = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
  for (std::size_t i = 0; i < table.size();) {
    const std::string_view asked = table[i].first;
    xml += "  <alias binding=\"" + std::string(binding) + "\"><family>" + std::string(asked) +
           "</family><" + std::string(kind) + ">";
    for (; i < table.size() && table[i].first == asked; ++i)
      xml += "<family>" + std::string(table[i].second) + "</family>";
    xml += "</" + std::string(kind) + "></alias>\n";
  }
  return xml + "</fontconfig>\n";
}

// The tables as a configuration's rules: the preferred faces put before the family asked for
// (fontconfig's default, weak, binding) and, where `metric`, the metric equivalents accepted as
// the same family (the system's configuration has its own).
bool LoadAliases(FcConfig* config, bool metric) {
  const auto load = [config](const std::string& xml) {
    return FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml.c_str()),
                                          FcFalse) != FcFalse;
  };
  return (!metric || load(Aliases(kMetricEquivalents, "same", "accept"))) &&
         load(Aliases(kPreferred, "weak", "prefer"));
}

// Glyph loading: outlines only. Some faces (Tahoma among them) carry bitmaps for small sizes,
// which would look different from the outlines and blur when the window is scaled.
constexpr int kLoadFlags = FT_LOAD_NO_BITMAP;

// Stems of a regular face are about a tenth of the em wide, a bold face's a seventh or more.
constexpr double kBoldStemEm = 0.115;

// The narrowest advance a line's byte bound assumes, in ems: zero-width glyphs count as this.
constexpr double kMinAdvanceEm = 1.0 / 16;

bool SameFamily(std::string_view asked, std::string_view found) {
  if (SameText(asked, found)) return true;
  return std::any_of(std::begin(kMetricEquivalents), std::end(kMetricEquivalents),
                     [&](const auto& e) { return SameText(e.first, asked) && SameText(e.second, found); });
}

// Family names as fontconfig compares them when it matches: letters' case and blanks ignored.
bool SameIgnoringBlanks(const char* a, const char* b) {
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (;; ++a, ++b) {
    while (*a == ' ') ++a;
    while (*b == ' ') ++b;
    if (lower(*a) != lower(*b)) return false;
    if (*a == '\0') return true;
  }
}

// The byte gets the replacement glyph rather than its own character.
bool ShowsReplacement(std::uint8_t byte) {
  return byte < 0x20 || byte == 0x7F || Win::IsUndefinedAnsi(byte);
}

void DoneFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

// Some bold faces (fonts-wine's Tahoma Bold among them) carry the regular outlines on bold
// advances and leave the emboldening to the renderer. They show by the stem of their 'l'.
bool HasRegularStems(FT_Face ft) {
  const FT_UInt glyph = FT_Get_Char_Index(ft, 'l');
  if (glyph == 0 || FT_Load_Glyph(ft, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) return false;
  if (ft->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return false;
  FT_BBox box;
  FT_Outline_Get_CBox(&ft->glyph->outline, &box);
  return static_cast<double>(box.xMax - box.xMin) / ft->units_per_EM < kBoldStemEm;
}

}  // namespace

// The process's fonts. One instance, never destroyed: cairo may hold on to faces until exit.
class TFontLibrary {
 public:
  static TFontLibrary& Instance() {
    static TFontLibrary* library = new TFontLibrary;
    return *library;
  }

  const TFontFace* Face(std::string_view family, bool bold, bool italic) {
    std::lock_guard lock(FLock);
    return FaceLocked(family, bold, italic);
  }

  const TSizedFont& Sized(const TFont& font) {
    std::lock_guard lock(FLock);
    const TFontFace* face =
        FaceLocked(font.Name().View(), (font.Style() & fsBold) != 0, (font.Style() & fsItalic) != 0);
    const double em = EmSize(face, font.Height());
    auto& slot = FSizes[{face, std::lround(em * 64)}];
    if (!slot) slot = MakeSized(face, em);
    return *slot;
  }

 private:
  TFontLibrary() {
    if (FT_Init_FreeType(&FFreeType) != 0) {
      FFreeType = nullptr;
      Win::Diagnostic("FreeType could not be initialised; text is not drawn");
    }
  }

  // The folders EDITA_FONT_DIRS names (by default Wine's), added to a configuration.
  static void AddFontDirs(FcConfig* config) {
    const char* dirs = std::getenv(kFontDirsVariable);
    std::stringstream list(dirs ? dirs : kDefaultFontDirs);
    std::error_code error;
    for (std::string dir; std::getline(list, dir, ':');)
      if (!dir.empty() && std::filesystem::is_directory(dir, error))
        FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(dir.c_str()));
  }

  // Made on first use; null when the environment names a configuration or it cannot be built.
  FcConfig* OwnConfig() {
    if (FOwnTried) return FOwn;
    FOwnTried = true;
    for (const char* variable : kConfigurationVariables)
      if (std::getenv(variable) != nullptr) return nullptr;
    FcConfig* config = FcConfigCreate();
    if (config == nullptr) return nullptr;
    if (!FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kOwnFolders), FcFalse) ||
        !LoadAliases(config, true) || !FcConfigBuildFonts(config)) {
      FcConfigDestroy(config);
      return nullptr;
    }
    AddFontDirs(config);
    FOwn = config;
    return FOwn;
  }

  // The system's configuration with the extra folders and the aliases; read on first need.
  FcConfig* SystemConfig() {
    if (FSystemTried) return FSystem;
    FSystemTried = true;
    FSystem = FcConfigGetCurrent();
    if (FSystem == nullptr) {
      Win::Diagnostic("fontconfig could not be initialised; text is not drawn");
      return nullptr;
    }
    AddFontDirs(FSystem);
    LoadAliases(FSystem, false);
    return FSystem;
  }

  const TFontFace* FaceLocked(std::string_view family, bool bold, bool italic) {
    std::string key(family);
    key += bold ? "|b" : "|-";
    key += italic ? "i" : "-";
    auto it = FFaces.find(key);
    if (it == FFaces.end()) it = FFaces.emplace(std::move(key), Open(family, bold, italic)).first;
    return it->second.get();
  }

  static FcPattern* Request(FcConfig* config, const std::string& family, bool bold, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
  }

  // The family as asked (or a face that stands in for it by metrics, or the face preferred to
  // it) from the process's own configuration; null when it has no such face. `found` is the
  // face's family where it is not the one asked for.
  std::unique_ptr<TFontFace> OpenOwn(std::string_view family, bool bold, bool italic, std::string& found) {
    FcConfig* config = OwnConfig();
    if (config == nullptr) return nullptr;
    FcPattern* pattern = Request(config, std::string(family), bold, italic);
    // Only a face of a family the request names (the family or its aliases) is taken from this
    // configuration, so only those faces are scored, in the order fontconfig keeps them: the
    // best of them is the best of all whenever one of them could be taken.
    FcFontSet* named = FcFontSetCreate();
    const std::vector<const char*> names = FamiliesOf(pattern);
    for (FcSetName set : {FcSetSystem, FcSetApplication}) {
      const FcFontSet* fonts = FcConfigGetFonts(config, set);
      for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i)
        if (HasFamilyOf(fonts->fonts[i], names)) {
          FcPatternReference(fonts->fonts[i]);
          FcFontSetAdd(named, fonts->fonts[i]);
        }
    }
    FcResult status = FcResultNoMatch;
    FcFontSet* sets[] = {named};
    FcPattern* best = named->nfont > 0 ? FcFontSetMatch(config, sets, 1, pattern, &status) : nullptr;
    FcFontSetDestroy(named);
    FcPatternDestroy(pattern);
    if (best == nullptr) return nullptr;
    std::unique_ptr<TFontFace> face;
    const bool asked = IsFamily(best, family);
    if (asked || IsPreferredFace(best, family)) face = Load(best, bold, italic);
    if (face && !asked) found = face->FFamily;
    FcPatternDestroy(best);
    return face;
  }

  // The first face of fontconfig's preference list for the request that FreeType opens as a
  // scalable face: from the process's own configuration where it has the family, otherwise from
  // the system's, which decides what stands in for a missing one.
  std::unique_ptr<TFontFace> Open(std::string_view family, bool bold, bool italic) {
    std::unique_ptr<TFontFace> result;
    std::string found;
    if (FFreeType != nullptr) {
      result = OpenOwn(family, bold, italic, found);
    }
    FcConfig* system = result || FFreeType == nullptr ? nullptr : SystemConfig();
    if (system != nullptr) {
      FcPattern* pattern = Request(system, std::string(family), bold, italic);
      FcResult status = FcResultNoMatch;
      FcFontSet* candidates = FcFontSort(system, pattern, FcFalse, nullptr, &status);
      FcPatternDestroy(pattern);
      for (int i = 0; candidates != nullptr && i < candidates->nfont && !result; ++i) {
        result = Load(candidates->fonts[i], bold, italic);
        if (result && !IsFamily(candidates->fonts[i], family)) found = result->FFamily;
      }
      if (candidates != nullptr) FcFontSetDestroy(candidates);
    }
    // Once per family, whatever the styles asked for.
    const bool fellBack = !result || !found.empty();
    if (fellBack && FReported.emplace(family).second) {
      const std::string missing = "font '" + std::string(family) + "' not found";
      if (!result)
        Win::Diagnostic(missing + " and there is no font to use instead; its text is not drawn");
      else
        Win::Diagnostic(missing + "; using '" + found + "'");
    }
    return result;
  }

  // The family names a pattern holds, in its order; they live as long as the pattern.
  static std::vector<const char*> FamiliesOf(FcPattern* pattern) {
    std::vector<const char*> names;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i)
      names.push_back(reinterpret_cast<const char*>(name));
    return names;
  }

  static bool HasFamilyOf(FcPattern* font, const std::vector<const char*>& asked) {
    FcChar8* name = nullptr;
    for (int j = 0; FcPatternGetString(font, FC_FAMILY, j, &name) == FcResultMatch; ++j)
      for (const char* family : asked)
        if (SameIgnoringBlanks(family, reinterpret_cast<const char*>(name))) return true;
    return false;
  }

  static bool IsPreferredFace(FcPattern* font, std::string_view family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
      for (const auto& [alias, target] : kPreferred)
        if (SameText(alias, family) && SameText(target, reinterpret_cast<const char*>(name))) return true;
    return false;
  }

  static bool IsFamily(FcPattern* font, std::string_view family) {
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
      if (SameFamily(family, reinterpret_cast<const char*>(name))) return true;
    return false;
  }

  std::unique_ptr<TFontFace> Load(FcPattern* font, bool bold, bool italic) {
    FcChar8* file = nullptr;
    FcBool scalable = FcFalse;
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) return nullptr;
    if (FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable) return nullptr;
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);

    FT_Face ft = nullptr;
    if (FT_New_Face(FFreeType, reinterpret_cast<const char*>(file), index, &ft) != 0) return nullptr;
    if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0) {
      FT_Done_Face(ft);
      return nullptr;
    }
    FT_Select_Charmap(ft, FT_ENCODING_UNICODE);

    auto face = std::unique_ptr<TFontFace>(new TFontFace);
    FcChar8* familyName = nullptr;
    face->FFamily = FcPatternGetString(font, FC_FAMILY, 0, &familyName) == FcResultMatch
                        ? reinterpret_cast<const char*>(familyName)
                        : (ft->family_name ? ft->family_name : "");
    Measure(ft, *face);
    const bool emboldened = bold && (weight < FC_WEIGHT_DEMIBOLD || HasRegularStems(ft));

    cairo_font_face_t* handle = cairo_ft_font_face_create_for_ft_face(ft, kLoadFlags);
    static const cairo_user_data_key_t kFaceKey{};
    if (cairo_font_face_status(handle) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_set_user_data(handle, &kFaceKey, ft, DoneFace) != CAIRO_STATUS_SUCCESS) {
      cairo_font_face_destroy(handle);
      FT_Done_Face(ft);
      return nullptr;
    }
    unsigned synthesize = 0;
    if (emboldened) synthesize |= CAIRO_FT_SYNTHESIZE_BOLD;
    if (italic && slant == FC_SLANT_ROMAN) synthesize |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
    if (synthesize != 0) cairo_ft_font_face_set_synthesize(handle, synthesize);
    face->FHandle = handle;
    return face;
  }

  // Everything layout needs from the face, read once, in ems.
  static void Measure(FT_Face ft, TFontFace& face) {
    const double units = ft->units_per_EM;
    const FT_UInt replacement = FT_Get_Char_Index(ft, 0xFFFD);
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      FT_UInt glyph = ShowsReplacement(byte) ? 0 : FT_Get_Char_Index(ft, Win::AnsiToCodePoint(byte));
      if (glyph == 0) glyph = replacement;
      FT_Fixed advance = 0;
      FT_Get_Advance(ft, glyph, FT_LOAD_NO_SCALE, &advance);
      face.FGlyphs[b] = glyph;
      face.FAdvances[b] = static_cast<double>(advance) / units;
    }
    // The classic platform's line cell is the face's Windows ascent and descent; faces without
    // them use the horizontal header's.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
    if (os2 != nullptr && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
      face.FAscent = os2->usWinAscent / units;
      face.FDescent = os2->usWinDescent / units;
    } else if (ft->ascender - ft->descender > 0) {
      face.FAscent = ft->ascender / units;
      face.FDescent = -ft->descender / units;
    }
    if (ft->underline_thickness > 0) {
      face.FLineThickness = ft->underline_thickness / units;
      face.FUnderlinePosition = -ft->underline_position / units;
    }
    if (os2 != nullptr && os2->version != 0xFFFF && os2->yStrikeoutSize > 0)
      face.FStrikeoutPosition = -(os2->yStrikeoutPosition - os2->yStrikeoutSize / 2.0) / units;
  }

  // A negative height is the em in pixels, a positive one the whole line cell.
  static double EmSize(const TFontFace* face, int height) {
    if (height == 0) height = -11;
    if (height < 0) return -height;
    const double cell = face ? face->Ascent() + face->Descent() : 1.0;
    return height / (cell > 0 ? cell : 1.0);
  }

  static std::unique_ptr<TSizedFont> MakeSized(const TFontFace* face, double em) {
    auto sized = std::unique_ptr<TSizedFont>(new TSizedFont);
    sized->FFace = face;
    sized->FEmSize = em;
    sized->FAscent = static_cast<int>(std::lround((face ? face->Ascent() : 0.8) * em));
    sized->FDescent = static_cast<int>(std::lround((face ? face->Descent() : 0.2) * em));
    double narrowest = em;
    for (int b = 0; b < 256; ++b) {
      // Whole pixels per glyph, as the classic platform advances text at 96 dpi: text takes the
      // room its layout was made for, its glyphs evenly spaced, and at any scale alike.
      sized->FAdvances[b] = face ? std::round(face->Advance(static_cast<std::uint8_t>(b)) * em) : 0.0;
      narrowest = std::min(narrowest, sized->FAdvances[b]);
    }
    sized->FMinAdvance = std::max(narrowest, em * kMinAdvanceEm);
    return sized;
  }

  std::mutex FLock;
  FT_Library FFreeType = nullptr;
  FcConfig* FOwn = nullptr;
  FcConfig* FSystem = nullptr;
  bool FOwnTried = false;
  bool FSystemTried = false;
  // Null entries remember that nothing could be found, so the search and its report happen once.
  std::map<std::string, std::unique_ptr<TFontFace>, TTextLess> FFaces;
  std::map<std::pair<const TFontFace*, long>, std::unique_ptr<TSizedFont>> FSizes;
  std::set<std::string, TTextLess> FReported;
};

const TFontFace* TFontFace::Find(std::string_view family, bool bold, bool italic) {
  return TFontLibrary::Instance().Face(family, bold, italic);
}

const TSizedFont& TSizedFont::Of(const TFont& font) { return TFontLibrary::Instance().Sized(font); }

}  // namespace Vcl
