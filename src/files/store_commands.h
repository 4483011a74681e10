// The key-value store and the asset store.
#pragma once

#include <string>

#include "lib/invoke.h"

namespace varnel {

// Store keys and asset ids: 1 to 120 of A-Z a-z 0-9 - . _, not starting with "."
// and without "..", so they never leave their folder.
bool is_valid_storage_id(const std::string& id);

Answer store_read(const std::string& key);
Answer store_write(const std::string& key, const std::string& value);
Answer store_delete(const std::string& key);
Answer store_keys(const std::string& prefix);
// Reads the `x-id` header, checks the id, then requires the raw body.
Answer asset_put(const Headers& headers, const Payload& payload);
Answer asset_get(const std::string& id);
Answer asset_delete(const std::string& id);
Answer asset_list();

}  // namespace varnel
