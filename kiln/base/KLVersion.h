#pragma once

namespace kiln
{

// The engine version text.
const char* kilnVersion();

} // namespace kiln
