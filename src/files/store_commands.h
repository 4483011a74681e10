// The key-value store and the asset store.
#pragma once

#include <string>

#include "lib/invoke.h"

namespace varnel {

Answer store_read(const std::string& key);
Answer store_write(const std::string& key, const std::string& value);
Answer store_delete(const std::string& key);
Answer store_keys(const std::string& prefix);
Answer asset_put(const std::string& id, const Bytes& bytes);
Answer asset_get(const std::string& id);
Answer asset_delete(const std::string& id);
Answer asset_list();

}  // namespace varnel
