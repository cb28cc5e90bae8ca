// The interface language on screen. Every caption, button and picture of the game comes in a Chinese twin
// and an English twin: layout nodes named "..._ch" and "..._en", image files "..._chi.png" and
// "..._eng.png". A screen shows the twin of the player's language and hides the other, through these
// functions only. The language is LocalizationReader's `language`: Chinese for LOCALIZATION_CH, English
// for anything else.
//
// Hiding a push button also disables it, so a hidden twin takes no press; other nodes only hide.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>

namespace ke {
class Node;
}

class LanguageHelper {
public:
    static bool isChinese();

    // Among `parent`'s direct children, shows those named "..._ch" in Chinese and "..._en" in English and
    // hides their twins; other children are left as they are. Nothing when `parent` is nullptr.
    static void showLanguageChildren(ke::Node* parent);
    // The same at every depth below `root` (not `root` itself), whether a node on the way is shown or not.
    static void showLanguageSubtree(ke::Node* root);
    // One named pair: shows `ch` in Chinese and `en` in English and hides the other; either may be nullptr.
    static void showLanguagePair(ke::Node* ch, ke::Node* en);
    // Shows or hides one twin (a button is enabled or disabled with it).
    static void showTwin(ke::Node* node, bool shown);

    // The picture of `stem` in the current language: stem + "_chi.png" or stem + "_eng.png".
    static std::string imagePath(const std::string& stem);

    // The named text `key` of "localization.xml" in the current language; "" (logged) when it has none.
    static std::string text(const char* key);
    // `text` with each "{name}" of `values` replaced by its value (texts carry no format directives: what
    // the file says is shown as it is).
    static std::string fillIn(std::string text,
                              std::initializer_list<std::pair<const char*, std::string>> values);

    LanguageHelper() = delete;
};
