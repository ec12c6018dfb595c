/*
 * Builds the edit box node with no script handler (0).
 */
#include "extensions/widgets/editbox/KLEditBox.h"

namespace kiln
{
namespace extension
{

KLEditBox::KLEditBox() : m_nScriptEditBoxHandler(0) {}

KLEditBox::~KLEditBox() = default;

} // namespace extension
} // namespace kiln
