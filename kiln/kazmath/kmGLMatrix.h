#pragma once
// The GL matrix stacks: one stack each for the model-view, projection and texture
// matrices, and a current mode that selects which one the stack operations act on.
//
// Each stack starts with an identity matrix and the mode starts as model-view; this state
// is set up lazily by the first call. Popping the last matrix leaves an identity there, so
// unbalanced pops never underflow. Storage grows with the deepest push and is kept, so a
// steady frame loop allocates nothing; kmGLFreeAll releases it, and the next call starts
// again from the initial state. Main thread only.

#include "kiln/kazmath/kmMat4.h"

typedef unsigned int kmGLEnum;

// The values of the matching GL matrix-mode enumerants.
constexpr kmGLEnum KM_GL_MODELVIEW = 0x1700;
constexpr kmGLEnum KM_GL_PROJECTION = 0x1701;
constexpr kmGLEnum KM_GL_TEXTURE = 0x1702;

// Selects the stack that the following calls act on. An unknown mode is ignored.
void kmGLMatrixMode(kmGLEnum mode);

// Pushes a copy of the current matrix.
void kmGLPushMatrix();
// Drops the current matrix; the only matrix of a stack is reset to the identity instead.
void kmGLPopMatrix();

void kmGLLoadIdentity();
void kmGLLoadMatrix(const kmMat4* pIn);
// current = current × pIn: pIn applies to vertices before what is already on the stack.
void kmGLMultMatrix(const kmMat4* pIn);
void kmGLTranslatef(float x, float y, float z);
// Rotation by angle degrees about (x, y, z); a zero axis leaves the matrix unchanged.
void kmGLRotatef(float angle, float x, float y, float z);
void kmGLScalef(float x, float y, float z);

// Copies the current matrix of the stack for mode into pOut (the identity for an unknown mode).
void kmGLGetMatrix(kmGLEnum mode, kmMat4* pOut);

// Frees every stack's storage.
void kmGLFreeAll();
