#pragma once
// The GLSL ES 1.00 sources of the built-in programs. Each is compiled after a precision line and
// the declarations of the built-in matrix, time and random uniforms (see KLGLProgram), so the
// sources use KL_MVPMatrix without declaring it. Programs that sample declare their samplers.

#include <GLES2/gl2.h>

namespace kiln
{

// Position, colour and texture coordinates passed on; shared by the textured colour programs.
extern const GLchar* const klPositionTextureColor_vert;
// Colour × texture sample.
extern const GLchar* const klPositionTextureColor_frag;
// Texture sample × colour, fragments at or below the alpha threshold discarded.
extern const GLchar* const klPositionTextureColorAlphaTest_frag;

// Position and colour passed on; the colour drawn as it is.
extern const GLchar* const klPositionColor_vert;
extern const GLchar* const klPositionColor_frag;

// Position and texture coordinates; the texture sample drawn as it is.
extern const GLchar* const klPositionTexture_vert;
extern const GLchar* const klPositionTexture_frag;

// The texture sample tinted by the uniform colour "u_color" (vertex side: klPositionTexture_vert).
extern const GLchar* const klPositionTexture_uColor_frag;

// The colour with its alpha scaled by the texture's alpha (alpha-only textures such as glyphs).
extern const GLchar* const klPositionTextureA8Color_frag;

// Positions in the uniform colour "u_color", points of the size "u_pointSize".
extern const GLchar* const klPosition_uColor_vert;
extern const GLchar* const klPosition_uColor_frag;

// Premultiplied colour kept only inside the unit circle of the texture coordinates: the
// antialiasing fringes of the draw node.
extern const GLchar* const klPositionColorLengthTexture_vert;
extern const GLchar* const klPositionColorLengthTexture_frag;

// The sample of "u_texture" with its alpha scaled by the alpha of "u_mask", × colour.
extern const GLchar* const klControlSwitch_frag;

} // namespace kiln
