/*
 * Both lookups walk one constant table from the top and stop at the first match, one by kind and
 * one by the command line's word. They differ when nothing matches: a kind falls back to the first
 * row, a word gives nullopt.
 */
#include "editor/export/ExportKind.h"

#include <array>

namespace kav {

namespace {

// Phones of the time could not show larger mobile movies.
constexpr int64_t MobileBudget = 100000;

// Each row follows the field order of TExportRules: 160, 160, 160 means least, largest and fixed
// width.
constexpr std::array<TExportRules, 7> Rules{{
    {TExportKind::PcMovie, "swf", "PC用データファイル", 100, MaxFrameSide, 0, MaxExportPhotos, 0, false},
    {TExportKind::MobileMovie, "mobile", "携帯用データファイル", 160, 160, 160, MaxExportPhotos, MobileBudget, false},
    {TExportKind::PageSet, "page", "テンプレートデザインデータ", 100, MaxFrameSide, 0, MaxExportPhotos, 0, true},
    {TExportKind::HtmlPreview, "preview", "HTMLプレビュー", 100, MaxFrameSide, 0, MaxExportPhotos, 0, true},
    {TExportKind::AnimatedWebp, "webp", "アニメーションWebP", 100, MaxFrameSide, 0, MaxExportPhotos, 0, false},
    {TExportKind::AnimatedGif, "gif", "アニメーションGIF", 100, MaxFrameSide, 0, MaxExportPhotos, 0, false},
    {TExportKind::Video, "video", "動画", 100, MaxFrameSide, 0, MaxExportPhotos, 0, false},
}};

}  // namespace

const TExportRules& RulesOf(TExportKind kind) {
  for (const TExportRules& rules : Rules)
    if (rules.kind == kind) return rules;
  // The reference stays valid, as the table is static.
  return Rules[0];
}

// The match is exact: "webp" is found, "WebP" is not.
std::optional<TExportKind> ExportKindNamed(std::string_view name) {
  for (const TExportRules& rules : Rules)
    if (rules.name == name) return rules.kind;
  return std::nullopt;
}

}  // namespace kav
