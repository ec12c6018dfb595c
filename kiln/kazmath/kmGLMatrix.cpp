/*
 * Keeps three growable matrix stacks in one file-scope state and sends every stack call to the
 * stack selected by kmGLMatrixMode. Each entry point reaches the state through top() or
 * ensureInitialised(). These lazily give every stack one identity matrix and select model-view, so
 * no call order is required. Pushing doubles a full stack's storage and popping never shrinks it.
 * kmGLFreeAll clears the initialised flag, so the next call rebuilds the state from scratch.
 */
#include "kiln/kazmath/kmGLMatrix.h"

#include <cstddef>
#include <cstdlib>

namespace
{

const float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

// Deep enough for the usual scene depth, so most programs never grow a stack.
const std::size_t kInitialCapacity = 32;

// Plain storage with no destructor: singletons that outlive static destruction may still
// touch the stacks at process exit.
struct MatrixStack
{
    kmMat4* items;
    std::size_t count;
    std::size_t capacity;
};

struct StackState
{
    bool initialised;
    MatrixStack stacks[3];
    MatrixStack* current;
};

// Zero-initialised before any call, so capacity 0 marks a stack without storage and initialised
// starts false.
StackState gState = {};

// Running out of memory mid-frame leaves no correct transform to draw with: end the process
// as the engine's other core tables do.
void reserve(MatrixStack& stack, std::size_t capacity)
{
    // realloc of a null pointer acts as malloc, so first allocation and later growth share this
    // path and keep existing matrices.
    void* grown = std::realloc(stack.items, capacity * sizeof(kmMat4));
    if (grown == nullptr)
    {
        std::exit(-1);
    }
    stack.items = static_cast<kmMat4*>(grown);
    stack.capacity = capacity;
}

void initialise()
{
    for (MatrixStack& stack : gState.stacks)
    {
        // Only a stack without storage allocates; count is reset either way, so each stack
        // restarts with a single identity.
        if (stack.capacity == 0)
        {
            reserve(stack, kInitialCapacity);
        }
        stack.count = 1;
        kmMat4Identity(&stack.items[0]);
    }
    gState.current = &gState.stacks[0];
    gState.initialised = true;
}

void ensureInitialised()
{
    if (!gState.initialised)
    {
        initialise();
    }
}

MatrixStack* stackForMode(kmGLEnum mode)
{
    switch (mode)
    {
    case KM_GL_MODELVIEW:
        return &gState.stacks[0];
    case KM_GL_PROJECTION:
        return &gState.stacks[1];
    case KM_GL_TEXTURE:
        return &gState.stacks[2];
    default:
        return nullptr;
    }
}

kmMat4* top()
{
    ensureInitialised();
    // count is at least 1 once initialised, because pops never drop the last entry, so count - 1
    // is a valid index.
    return &gState.current->items[gState.current->count - 1];
}

} // namespace

void kmGLMatrixMode(kmGLEnum mode)
{
    ensureInitialised();
    if (MatrixStack* stack = stackForMode(mode))
    {
        gState.current = stack;
    }
}

void kmGLPushMatrix()
{
    // Copied by value first: top() points into storage that the reserve below may move.
    const kmMat4 copy = *top();
    MatrixStack& stack = *gState.current;
    if (stack.count == stack.capacity)
    {
        // Doubling: a stack at its initial 32 entries grows to 64 on the 33rd push.
        reserve(stack, stack.capacity * 2);
    }
    stack.items[stack.count++] = copy;
}

void kmGLPopMatrix()
{
    kmMat4* current = top();
    if (gState.current->count > 1)
    {
        --gState.current->count;
    }
    else
    {
        // Keeps count at 1 so top() stays a valid index.
        kmMat4Identity(current);
    }
}

void kmGLLoadIdentity()
{
    kmMat4Identity(top());
}

void kmGLLoadMatrix(const kmMat4* pIn)
{
    kmMat4Assign(top(), pIn);
}

void kmGLMultMatrix(const kmMat4* pIn)
{
    kmMat4* current = top();
    // Aliasing pOut with pM1 is fine here, because kmMat4Multiply builds the product in a
    // temporary.
    kmMat4Multiply(current, current, pIn);
}

void kmGLTranslatef(float x, float y, float z)
{
    kmMat4 translation;
    kmMat4Translation(&translation, x, y, z);
    kmGLMultMatrix(&translation);
}

void kmGLRotatef(float angle, float x, float y, float z)
{
    const kmVec3 axis = {x, y, z};
    kmMat4 rotation;
    // Degrees become radians here; 90 becomes about 1.5708.
    kmMat4RotationAxisAngle(&rotation, &axis, angle * kDegreesToRadians);
    kmGLMultMatrix(&rotation);
}

void kmGLScalef(float x, float y, float z)
{
    kmMat4 scaling;
    kmMat4Scaling(&scaling, x, y, z);
    kmGLMultMatrix(&scaling);
}

void kmGLGetMatrix(kmGLEnum mode, kmMat4* pOut)
{
    ensureInitialised();
    const MatrixStack* stack = stackForMode(mode);
    // An unknown mode still writes a defined result rather than leaving pOut as it was.
    if (stack == nullptr)
    {
        kmMat4Identity(pOut);
        return;
    }
    kmMat4Assign(pOut, &stack->items[stack->count - 1]);
}

void kmGLFreeAll()
{
    for (MatrixStack& stack : gState.stacks)
    {
        std::free(stack.items);
        // Zeroing capacity makes the next initialise allocate afresh instead of indexing freed
        // memory.
        stack = MatrixStack{};
    }
    gState.current = nullptr;
    gState.initialised = false;
}
