#pragma once
// The version of the phone system the engine believes it runs on. This system behaves as a
// current one (8.0); tests set older values to check what depends on it.

namespace kiln
{

float systemVersion();
void setSystemVersion(float version);

} // namespace kiln
