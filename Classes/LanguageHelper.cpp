/*
 * Chooses between the Chinese and the English form of nodes, image names and texts by asking
 * LocalizationReader for the language anew on each call, so nothing here has to be reset after a
 * change of language. The node functions all end in showTwin(), which is the one place that
 * changes a node.
 */
#include "LanguageHelper.h"

#include "LocalizationReader.h"
#include "base/Log.h"
#include "scene/Node.h"
#include "ui/Button.h"

#include <set>

namespace {

bool endsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::char_traits<char>::length(tail);
    // The length test has to come first: for a name shorter than the tail, size() - n would wrap
    // round to a huge position and compare() would throw.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

void showChildren(ke::Node* parent, bool chinese, bool subtree) {
    for (ke::Node* child : parent->getChildren()) {
        const std::string& name = child->getName();
        if (endsWith(name, "_ch")) {
            LanguageHelper::showTwin(child, chinese);
        } else if (endsWith(name, "_en")) {
            LanguageHelper::showTwin(child, !chinese);
        }
        if (subtree) {
            showChildren(child, chinese, true);
        }
    }
}

} // namespace

bool LanguageHelper::isChinese() {
    return LocalizationReader::getInstance()->language == LOCALIZATION_CH;
}

void LanguageHelper::showLanguageChildren(ke::Node* parent) {
    if (parent) {
        showChildren(parent, isChinese(), false);
    }
}

void LanguageHelper::showLanguageSubtree(ke::Node* root) {
    if (root) {
        showChildren(root, isChinese(), true);
    }
}

void LanguageHelper::showLanguagePair(ke::Node* ch, ke::Node* en) {
    const bool chinese = isChinese();
    showTwin(ch, chinese);
    showTwin(en, !chinese);
}

void LanguageHelper::showTwin(ke::Node* node, bool shown) {
    if (!node) {
        return;
    }
    node->setVisible(shown);
    if (auto* button = dynamic_cast<ke::ui::Button*>(node)) {
        button->setEnabled(shown);
    }
}

std::string LanguageHelper::imagePath(const std::string& stem) {
    return stem + (isChinese() ? "_chi.png" : "_eng.png");
}

std::string LanguageHelper::text(const char* key) {
    const char* text = LocalizationReader::getInstance()->readerFromLocalizationXML(key);
    if (!text) {
        static std::set<std::string> missing; // each key is said once, not on every refresh
        if (missing.insert(key).second) {
            ke::logAt(ke::LogLevel::Warning, "game", "localization: no text \"%s\" in this language", key);
        }
        return std::string();
    }
    return text;
}

std::string LanguageHelper::fillIn(std::string text,
                                   std::initializer_list<std::pair<const char*, std::string>> values) {
    for (const auto& [name, value] : values) {
        const std::string mark = std::string("{") + name + "}";
        // The search goes on behind the inserted value, so a value that holds its own mark is not
        // filled without end: with n = "{n}!" the text "{n}" becomes "{n}!" and the loop stops. A
        // later pair does search the values put in before it.
        for (std::size_t at = text.find(mark); at != std::string::npos;
             at = text.find(mark, at + value.size())) {
            text.replace(at, mark.size(), value);
        }
    }
    return text;
}
