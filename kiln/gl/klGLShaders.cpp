/*
 * Holds the GLSL ES sources of the built-in programs, which the shader cache pairs through its
 * table. Each source is compiled after the precision line and the built-in uniform declarations,
 * so the sources use the KL_ matrices without declaring them. Attribute names must match the ones
 * the cache binds to the fixed indices.
 */
#include "kiln/gl/klGLShaders.h"

namespace kiln
{

const GLchar* const klPositionTextureColor_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = KL_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// The vertex colour tints the texel channel by channel.
const GLchar* const klPositionTextureColor_frag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform sampler2D KL_Texture0;

void main()
{
    gl_FragColor = v_fragmentColor * texture2D(KL_Texture0, v_texCoord);
}
)";

// Discards fragments whose texture alpha is at or below KL_alpha_value. With a threshold of 0.5,
// alpha 0.5 is dropped and 0.51 is kept.
const GLchar* const klPositionTextureColorAlphaTest_frag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform sampler2D KL_Texture0;
uniform float KL_alpha_value;

void main()
{
    vec4 texColor = texture2D(KL_Texture0, v_texCoord);
    if (texColor.a <= KL_alpha_value)
    {
        discard;
    }
    gl_FragColor = texColor * v_fragmentColor;
}
)";

const GLchar* const klPositionColor_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;

varying lowp vec4 v_fragmentColor;

void main()
{
    gl_Position = KL_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

const GLchar* const klPositionColor_frag = R"(
varying lowp vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

const GLchar* const klPositionTexture_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;

varying mediump vec2 v_texCoord;

void main()
{
    gl_Position = KL_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

const GLchar* const klPositionTexture_frag = R"(
varying mediump vec2 v_texCoord;
uniform sampler2D KL_Texture0;

void main()
{
    gl_FragColor = texture2D(KL_Texture0, v_texCoord);
}
)";

// Tints by one colour uniform for the whole draw instead of a colour per vertex.
const GLchar* const klPositionTexture_uColor_frag = R"(
uniform lowp vec4 u_color;
varying mediump vec2 v_texCoord;
uniform sampler2D KL_Texture0;

void main()
{
    gl_FragColor = texture2D(KL_Texture0, v_texCoord) * u_color;
}
)";

// Only the texture's alpha is used; the colour comes from the vertex.
const GLchar* const klPositionTextureA8Color_frag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform sampler2D KL_Texture0;

void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(KL_Texture0, v_texCoord).a);
}
)";

// gl_PointSize matters only when drawing points. The drawing primitives look up u_pointSize along
// with u_color.
const GLchar* const klPosition_uColor_vert = R"(
attribute vec4 a_position;
uniform lowp vec4 u_color;
uniform float u_pointSize;

varying lowp vec4 v_fragmentColor;

void main()
{
    gl_Position = KL_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

const GLchar* const klPosition_uColor_frag = R"(
varying lowp vec4 v_fragmentColor;

void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// Premultiplies the vertex colour by its alpha, so (1, 0.5, 0, 0.5) becomes (0.5, 0.25, 0, 0.5).
const GLchar* const klPositionColorLengthTexture_vert = R"(
attribute mediump vec4 a_position;
attribute mediump vec2 a_texCoord;
attribute mediump vec4 a_color;

varying mediump vec4 v_color;
varying mediump vec2 v_texCoord;

void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texCoord = a_texCoord;
    gl_Position = KL_MVPMatrix * a_position;
}
)";

// Treats the texture coordinates as a point in a unit disc: step gives 1 while the length is at
// most 1 and 0 beyond it. So (0.6, 0.8), with length 1, is kept and (1, 1) is cut.
const GLchar* const klPositionColorLengthTexture_frag = R"(
varying mediump vec4 v_color;
varying mediump vec2 v_texCoord;

void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texCoord));
}
)";

// Neither sampler is KL_Texture0, so updateUniforms does not set them, and GL starts every sampler
// at unit 0. The mask's alpha scales the texture's alpha.
const GLchar* const klControlSwitch_frag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform sampler2D u_texture;
uniform sampler2D u_mask;

void main()
{
    vec4 texColor = texture2D(u_texture, v_texCoord);
    vec4 maskColor = texture2D(u_mask, v_texCoord);
    gl_FragColor = v_fragmentColor * vec4(texColor.rgb, maskColor.a * texColor.a);
}
)";

} // namespace kiln
