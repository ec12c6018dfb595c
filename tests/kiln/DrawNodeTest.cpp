/*
 * Tests a draw node that turns polygons into triangles of vertices, each with a colour and an
 * antialiasing vector, and keeps them in a growable buffer that visit renders. A probe subclass
 * exposes the buffer, its count, its capacity and the growth step, so tests can check the exact
 * vertices drawPolygon writes. Each test gets a freshly initialised node from the fixture, which
 * releases it afterwards. Layout tests check counts, coordinates and capacity growth. Drawn tests
 * render through visit and sample pixels of the GL test context.
 */
#include "kiln/draw_nodes/KLDrawNode.h"
#include "kiln/gl/KLGLProgram.h"
#include "kiln/gl/KLShaderCache.h"
#include "kiln/gl/klGLStateCache.h"
#include "tests/common/GLTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <vector>

using namespace kiln;
using kiln::test::GLTest;

namespace
{

// Using declarations re-expose protected members so tests can read the raw buffer and call the
// growth step directly; the probe adds no state of its own.
class DrawNodeProbe : public KLDrawNode
{
public:
    using KLDrawNode::ensureCapacity;
    using KLDrawNode::m_nBufferCount;
    using KLDrawNode::m_pBuffer;
    using KLDrawNode::m_uBufferCapacity;

    // Copies the filled part of the buffer, from its start to the count, so a test keeps its own
    // snapshot even if the node later grows or clears.
    std::vector<klV2F_C4B_T2F> vertices() const { return {m_pBuffer, m_pBuffer + m_nBufferCount}; }
};

// A counter-clockwise square.
const KLPoint kSquare[] = {KLPoint(16, 16), KLPoint(48, 16), KLPoint(48, 48), KLPoint(16, 48)};
// The fill is red and the border blue, so the checks below tell them apart by the red and blue
// channels alone.
constexpr klColor4F kFill = {1, 0, 0, 1};
constexpr klColor4F kBorder = {0, 0, 1, 1};

class DrawNodeTest : public GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        // The fixture holds this reference and drops it with release in TearDown, so a test must
        // not release the node itself.
        node = new DrawNodeProbe();
        // An ASSERT in SetUp stops the test body from running on a node whose init failed.
        ASSERT_TRUE(node->init());
    }
    void TearDown() override
    {
        node->release();
        GLTest::TearDown();
    }

    DrawNodeProbe* node = nullptr;
};

TEST_F(DrawNodeTest, StartsWithRoomFor512VerticesAndTheLengthProgram)
{
    // The starting capacity of 512 is the baseline that the growth test below builds on.
    EXPECT_EQ(node->m_uBufferCapacity, 512u);
    EXPECT_EQ(node->m_nBufferCount, 0);
    EXPECT_EQ(node->getShaderProgram(),
              KLShaderCache::sharedShaderCache()->programForKey("ShaderPositionLengthTextureColor"));

    EXPECT_NE(KLDrawNode::create(), nullptr);
}

// One border variant: width and colour go to drawPolygon, and outlined says whether that pair
// should produce a border strip rather than the half-point fringe.
struct PolygonCase
{
    const char* name;
    float borderWidth;
    klColor4F borderColor;
    bool outlined;
};

// Lets gtest print a case by its name in failure messages.
std::ostream& operator<<(std::ostream& out, const PolygonCase& c)
{
    return out << c.name;
}

class DrawNodePolygon : public DrawNodeTest, public ::testing::WithParamInterface<PolygonCase>
{
};

TEST_P(DrawNodePolygon, QuadAdds30VerticesFillFirstThenTheEdges)
{
    const PolygonCase& c = GetParam();
    node->drawPolygon(kSquare, 4, kFill, c.borderWidth, c.borderColor);
    const std::vector<klV2F_C4B_T2F> v = node->vertices();
    // Four corners give 30 vertices: the fill fans 4 − 2 = 2 triangles (6 vertices), and each of
    // the 4 edges adds 2 triangles (24).
    ASSERT_EQ(v.size(), 30u);

    // Fill: two triangles fanned from the first corner, inset by half a point along the corner
    // offset only without an outline. At (16, 16) the offset is (1, 1).
    const float inset = c.outlined ? 0.0f : 0.5f;
    EXPECT_FLOAT_EQ(v[0].vertices.x, 16 - inset);
    EXPECT_FLOAT_EQ(v[0].vertices.y, 16 - inset);
    // The first six vertices are the fill: red, with zero texture coordinates whatever the border.
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(v[i].colors.r, 255);
        EXPECT_EQ(v[i].colors.b, 0);
        EXPECT_EQ(v[i].texCoords.u, 0.0f);
        EXPECT_EQ(v[i].texCoords.v, 0.0f);
    }

    // First edge, (16, 16) to (48, 16), normal (0, 1): inner, inner, outer, then inner, outer,
    // outer, in the border colour with the normal as antialiasing vector, or else in the fill
    // colour with a half-point fringe.
    const float w = c.outlined ? c.borderWidth : 0.5f;
    const klColor4B edge = c.outlined ? klColor4B{0, 0, 255, 255} : klColor4B{255, 0, 0, 255};
    const float innerV = c.outlined ? -1.0f : 0.0f;
    // With the opaque 2-point border the rows are (14, 14, 0, −1), (50, 14, 0, −1), (46, 18, 0,
    // 1), and so on; without an outline w is 0.5, giving (15.5, 15.5, 0, 0), (48.5, 15.5, 0, 0),
    // (47.5, 16.5, 0, 1).
    const float expected[6][4] = {
        {16 - w, 16 - w, 0, innerV}, {48 + w, 16 - w, 0, innerV}, {48 - w, 16 + w, 0, 1},
        {16 - w, 16 - w, 0, innerV}, {16 + w, 16 + w, 0, 1},      {48 - w, 16 + w, 0, 1},
    };
    for (int i = 0; i < 6; ++i)
    {
        // Edge vertices come after the 6 fill vertices.
        const klV2F_C4B_T2F& got = v[6 + i];
        EXPECT_FLOAT_EQ(got.vertices.x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(got.vertices.y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(got.texCoords.u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(got.texCoords.v, expected[i][3]) << i;
        EXPECT_EQ(got.colors.r, edge.r) << i;
        EXPECT_EQ(got.colors.b, edge.b) << i;
        EXPECT_EQ(got.colors.a, edge.a) << i;
    }
}

// A zero width, a transparent border colour and a negative width all fall back to the fringe; only
// the opaque 2-point border is outlined.
const PolygonCase kPolygonCases[] = {
    {"NoBorder", 0.0f, {0, 0, 1, 1}, false},
    {"OpaqueBorder", 2.0f, {0, 0, 1, 1}, true},
    {"TransparentBorderColour", 2.0f, {0, 0, 1, 0}, false},
    {"NegativeBorderWidth", -2.0f, {0, 0, 1, 1}, false},
};

// The generator uses each case's name as the test suffix, e.g.
// Cases/DrawNodePolygon.QuadAdds30VerticesFillFirstThenTheEdges/OpaqueBorder.
INSTANTIATE_TEST_SUITE_P(Cases, DrawNodePolygon, ::testing::ValuesIn(kPolygonCases),
                         [](const ::testing::TestParamInfo<PolygonCase>& info)
                         { return std::string(info.param.name); });

TEST_F(DrawNodeTest, FewerThanThreeVerticesAddNothing)
{
    const unsigned int counts[] = {0, 1, 2};
    for (unsigned int count : counts)
    {
        // Counts 0, 1 and 2 are each tried with and without a border, and none may add a vertex.
        node->drawPolygon(kSquare, count, kFill, 2.0f, kBorder);
        node->drawPolygon(kSquare, count, kFill, 0.0f, kBorder);
        EXPECT_EQ(node->m_nBufferCount, 0) << count;
    }
    // A null point array with a nonzero count also adds nothing and leaves the buffer at its
    // starting size.
    node->drawPolygon(nullptr, 4, kFill, 0.0f, kBorder);
    EXPECT_EQ(node->m_nBufferCount, 0);
    EXPECT_EQ(node->m_uBufferCapacity, 512u);
}

TEST_F(DrawNodeTest, OutlineTurningBackOnItselfStaysFinite)
{
    // At (48, 16) the outline reverses: the edge normals there are opposite.
    const KLPoint spike[] = {KLPoint(16, 16), KLPoint(48, 16), KLPoint(32, 16), KLPoint(32, 40)};
    // Both degenerate shapes go into the same buffer, so the loop below checks every vertex of
    // both.
    node->drawPolygon(spike, 4, kFill, 2.0f, kBorder);
    // Two equal consecutive vertices give a zero-length edge.
    const KLPoint repeated[] = {KLPoint(16, 16), KLPoint(16, 16), KLPoint(48, 16), KLPoint(32, 40)};
    node->drawPolygon(repeated, 4, kFill, 0.0f, kBorder);

    for (const klV2F_C4B_T2F& vertex : node->vertices())
    {
        EXPECT_TRUE(std::isfinite(vertex.vertices.x) && std::isfinite(vertex.vertices.y));
        EXPECT_TRUE(std::isfinite(vertex.texCoords.u) && std::isfinite(vertex.texCoords.v));
    }
}

TEST_F(DrawNodeTest, BufferAtLeastDoublesWhenItGrows)
{
    // 56 vertices take 9 × 56 − 6 = 498 vertices.
    std::vector<KLPoint> ring;
    // 56 points on a circle of radius 20 about (32, 32).
    for (int i = 0; i < 56; ++i)
    {
        const float angle = static_cast<float>(i) * 6.2831853f / 56.0f;
        ring.emplace_back(32 + 20 * std::cos(angle), 32 + 20 * std::sin(angle));
    }
    node->drawPolygon(ring.data(), 56, kFill, 0.0f, kBorder);
    // 498 = (56 − 2) × 3 fill vertices (162) plus 56 edges × 6 (336), which still fits in 512.
    EXPECT_EQ(node->m_nBufferCount, 498);
    EXPECT_EQ(node->m_uBufferCapacity, 512u);

    node->drawPolygon(kSquare, 4, kFill, 0.0f, kBorder);
    // The square's 30 more make 528, past 512, so the capacity doubles to 1024.
    EXPECT_EQ(node->m_nBufferCount, 528);
    EXPECT_EQ(node->m_uBufferCapacity, 1024u);

    // A request larger than the capacity grows by the request.
    ASSERT_TRUE(node->ensureCapacity(5000));
    // Starting from 528 vertices, 5000 more would not fit even in a doubled 2048, so the capacity
    // grows by the request itself: 1024 + 5000 = 6024.
    EXPECT_EQ(node->m_uBufferCapacity, 6024u);

    // The grown buffer is drawn whole.
    node->visit();
    // The ring's centre must come out red, showing the regrown buffer reached the GPU.
    EXPECT_TRUE(pixelNear(32, 32, klColor4BMake(255, 0, 0, 255)));
}

// --- Drawn --------------------------------------------------------------------------------------

constexpr klColor4B kBackground = {0, 0, 0, 255};
constexpr klColor4B kRed = {255, 0, 0, 255};
constexpr klColor4B kBlue = {0, 0, 255, 255};

TEST_F(DrawNodeTest, FilledPolygonWithItsFringe)
{
    node->drawPolygon(kSquare, 4, kFill, 0.0f, kBorder);
    // Snapshot of the counter: one visit of this node must add exactly one draw call.
    const unsigned int draws = drawCallCounter;
    node->visit();
    EXPECT_EQ(drawCallCounter, draws + 1);

    EXPECT_TRUE(pixelNear(32, 32, kRed));
    EXPECT_TRUE(pixelNear(16, 16, kRed));
    // (47, 47) lies just inside the far corner, while (32, 14) and (50, 32) are 2 pixels outside
    // the edges, beyond the half-point fringe.
    EXPECT_TRUE(pixelNear(47, 47, kRed));
    EXPECT_TRUE(pixelNear(32, 14, kBackground));
    EXPECT_TRUE(pixelNear(50, 32, kBackground));
}

TEST_F(DrawNodeTest, FilledPolygonWithBorderAcrossItsEdges)
{
    node->drawPolygon(kSquare, 4, kFill, 4.0f, kBorder);
    node->visit();

    EXPECT_TRUE(pixelNear(32, 32, kRed));
    // The border spans four points to either side of each edge.
    EXPECT_TRUE(pixelNear(32, 13, kBlue));
    EXPECT_TRUE(pixelNear(32, 18, kBlue));
    EXPECT_TRUE(pixelNear(50, 32, kBlue));
    EXPECT_TRUE(pixelNear(32, 8, kBackground));
    EXPECT_TRUE(pixelNear(56, 32, kBackground));
}

TEST_F(DrawNodeTest, TranslucentFillIsPremultipliedBeforeBlending)
{
    clear(klColor4BMake(255, 255, 255, 255));
    node->drawPolygon(kSquare, 4, klColor4FMake(1, 0, 0, 0.5f), 0.0f, kBorder);
    node->visit();
    // Premultiplied, the fill is (0.5, 0, 0, 0.5); adding half of the white background gives (1,
    // 0.5, 0.5), that is 255, 128, 128.
    EXPECT_TRUE(pixelNear(36, 28, klColor4BMake(255, 128, 128, 255)));
}

TEST_F(DrawNodeTest, ClearDrawsNothingAndKeepsTheBuffer)
{
    node->drawPolygon(kSquare, 4, kFill, 0.0f, kBorder);
    node->visit();
    ASSERT_TRUE(pixelNear(32, 32, kRed));

    // The node's clear empties the vertex count but keeps the allocation; the fixture's clear then
    // repaints the framebuffer so stale pixels cannot pass the check.
    node->clear();
    clear(kBackground);
    node->visit();
    EXPECT_TRUE(pixelNear(32, 32, kBackground));
    EXPECT_EQ(node->m_uBufferCapacity, 512u);
    EXPECT_EQ(node->m_nBufferCount, 0);

    // Drawing again after a clear uploads the new triangles.
    const KLPoint small[] = {KLPoint(0, 0), KLPoint(8, 0), KLPoint(8, 8), KLPoint(0, 8)};
    node->drawPolygon(small, 4, kFill, 0.0f, kBorder);
    node->visit();
    // The small square shows and the old one does not, so the second visit drew only the new
    // triangles.
    EXPECT_TRUE(pixelNear(4, 4, kRed));
    EXPECT_TRUE(pixelNear(32, 32, kBackground));
}

} // namespace
