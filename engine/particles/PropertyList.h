// particles: a property-list XML reader for flat dictionaries (the top-level <dict> of a particle
// description): <key> followed by <real>, <integer>, <string>, <true/>, <false/>, <data> or <date>. Nested
// dictionaries and arrays are passed over. Parsed with the engine's SAX parser.
#pragma once

#include <map>
#include <string>

namespace ke {

class PropertyList {
public:
    enum class Type { Real, Integer, String, Boolean, Data, Date, Other };
    struct Value {
        Type type = Type::Other;
        std::string text;
    };

    // False (logged by the parser with line and column, or here) when the text is not a plist dictionary.
    bool parse(const std::string& xml, const std::string& sourceName);
    // Reads a content file through FileUtils. False (logged) when it is missing or malformed.
    bool load(const std::string& path);

    bool has(const std::string& key) const { return values_.count(key) != 0; }
    // Numbers (and booleans as 0/1) by key; `fallback` when absent or not a number (logged).
    float getFloat(const std::string& key, float fallback = 0.f) const;
    int getInt(const std::string& key, int fallback = 0) const;
    std::string getString(const std::string& key, const std::string& fallback = "") const;
    const std::map<std::string, Value>& values() const { return values_; }
    const std::string& getSourceName() const { return source_; }

private:
    std::map<std::string, Value> values_;
    std::string source_;
};

} // namespace ke
