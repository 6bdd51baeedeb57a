/*
 * Writes the cart's lines as a JSON draft text and reads such a text back. Reading keeps the
 * entries read before the first malformed element.
 */
#include "domain/cart_draft.h"

#include "core/json.h"

#include <nlohmann/json.hpp>

namespace tessaly {

QString cartDraftText(const QList<CartLine>& lines)
{
    Json draft = Json::array();
    for (const CartLine& line : lines) {
        Json entry = Json::object();
        entry["productId"] = toStdString(line->product.id);
        entry["quantity"] = static_cast<double>(line->quantity);
        draft.push_back(std::move(entry));
    }
    return toJsonText(draft);
}

CartDraftReading readCartDraft(const QString& text)
{
    CartDraftReading reading;
    Json draft;
    try {
        // Any exception from parsing, not only a format error, marks the draft malformed with no
        // entries.
        draft = parseJson(text);
    } catch (const std::exception&) {
        reading.malformed = true;
        return reading;
    }
    if (!draft.is_array()) {
        reading.malformed = true;
        return reading;
    }
    for (const Json& element : draft) {
        if (!element.is_object()) {
            reading.malformed = true;
            return reading;
        }
        CartDraftEntry entry;
        const auto id = element.find("productId");
        // A missing or non-string product id leaves the id empty. The entry is still kept and the
        // draft is not marked malformed.
        if (id != element.end() && id->is_string())
            entry.productId = fromStdString(id->get<std::string>());
        const auto quantity = element.find("quantity");
        if (quantity != element.end()) {
            if (!quantity->is_number()) {
                reading.malformed = true;
                return reading;
            }
            // Integer JSON numbers convert as well, so 2 reads as 2.0.
            entry.quantity = quantity->get<double>();
        }
        // Entries appended so far stay when a later element turns out malformed.
        reading.entries.append(entry);
    }
    return reading;
}

}  // namespace tessaly
