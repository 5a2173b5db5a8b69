// Handlers of the three-dimensional built-ins: legacy 3-D mode, projection and world transform, immediate
// primitives and shapes, models, lights and fog, and the matrix, matrix-stack and frustum built-ins.
#pragma once
#include "core/builtin_handler.h"

// Legacy 3-D mode, switches, projection and world transform.
QD_BUILTIN(F_D3DStart); QD_BUILTIN(F_D3DEnd); QD_BUILTIN(F_D3DSetPerspective); QD_BUILTIN(F_D3DSetHidden);
// The depth is a number; the other switches here each read one truth value.
QD_BUILTIN(F_D3DSetDepth); QD_BUILTIN(F_D3DSetShading); QD_BUILTIN(F_D3DSetCulling); QD_BUILTIN(F_D3DSetZWriteEnable);
// The plain form reads nine numbers, the points from and to and the up vector; the Ext form reads
// four more, thirteen in all.
QD_BUILTIN(F_D3DSetProjection); QD_BUILTIN(F_D3DSetProjectionExt); QD_BUILTIN(F_D3DSetProjectionOrtho);
QD_BUILTIN(F_D3DSetProjectionPerspective);
// Set and Add forms take the same arguments: three numbers to translate or scale, one to turn
// about X, Y or Z, four for the axis rotation.
QD_BUILTIN(F_D3DTransformSetIdentity); QD_BUILTIN(F_D3DTransformSetTranslation); QD_BUILTIN(F_D3DTransformSetScaling);
QD_BUILTIN(F_D3DTransformSetRotationX); QD_BUILTIN(F_D3DTransformSetRotationY); QD_BUILTIN(F_D3DTransformSetRotationZ);
QD_BUILTIN(F_D3DTransformSetRotationAxis); QD_BUILTIN(F_D3DTransformAddTranslation);
QD_BUILTIN(F_D3DTransformAddScaling); QD_BUILTIN(F_D3DTransformAddRotationX); QD_BUILTIN(F_D3DTransformAddRotationY);
QD_BUILTIN(F_D3DTransformAddRotationZ); QD_BUILTIN(F_D3DTransformAddRotationAxis);
// Apart from Clear, the stack calls answer 1 or 0.
QD_BUILTIN(F_D3DTransformStackClear); QD_BUILTIN(F_D3DTransformStackEmpty); QD_BUILTIN(F_D3DTransformStackPush);
QD_BUILTIN(F_D3DTransformStackPop); QD_BUILTIN(F_D3DTransformStackTop); QD_BUILTIN(F_D3DTransformStackDiscard);
// Answers an array of the three transformed coordinates.
QD_BUILTIN(F_D3DTransformVertex);
// Primitives and shapes.
QD_BUILTIN(F_D3DPrimitiveBegin); QD_BUILTIN(F_D3DPrimitiveBeginTexture); QD_BUILTIN(F_D3DPrimitiveEnd);
// Vertex arguments run position, normal, texture, then colour and alpha, with the groups a form
// lacks left out.
QD_BUILTIN(F_D3DVertex); QD_BUILTIN(F_D3DVertexColour); QD_BUILTIN(F_D3DVertexTexture);
QD_BUILTIN(F_D3DVertexTextureColour); QD_BUILTIN(F_D3DVertexNormal); QD_BUILTIN(F_D3DVertexNormalColour);
QD_BUILTIN(F_D3DVertexNormalTexture); QD_BUILTIN(F_D3DVertexNormalTextureColour);
// Cylinder and cone end with a closed flag and a step count, the ellipsoid with the step count
// alone.
QD_BUILTIN(F_D3DDrawBlock); QD_BUILTIN(F_D3DDrawCylinder); QD_BUILTIN(F_D3DDrawCone); QD_BUILTIN(F_D3DDrawEllipsoid);
QD_BUILTIN(F_D3DDrawWall); QD_BUILTIN(F_D3DDrawFloor);
// Models.
QD_BUILTIN(F_D3DModelCreate); QD_BUILTIN(F_D3DModelDestroy); QD_BUILTIN(F_D3DModelClear); QD_BUILTIN(F_D3DModelLoad);
QD_BUILTIN(F_D3DModelSave); QD_BUILTIN(F_D3DModelLoadBuffer); QD_BUILTIN(F_D3DModelSaveBuffer);
QD_BUILTIN(F_D3DModelDraw); QD_BUILTIN(F_D3DModelPrimitiveBegin); QD_BUILTIN(F_D3DModelPrimitiveEnd);
// As the immediate vertices, with the model index in front.
QD_BUILTIN(F_D3DModelVertex); QD_BUILTIN(F_D3DModelVertexColour); QD_BUILTIN(F_D3DModelVertexTexture);
QD_BUILTIN(F_D3DModelVertexTextureColour); QD_BUILTIN(F_D3DModelVertexNormal); QD_BUILTIN(F_D3DModelVertexNormalColour);
QD_BUILTIN(F_D3DModelVertexNormalTexture); QD_BUILTIN(F_D3DModelVertexNormalTextureColour);
// Model shapes take the index first and no texture, which is given to F_D3DModelDraw instead.
QD_BUILTIN(F_D3DModelBlock); QD_BUILTIN(F_D3DModelCylinder); QD_BUILTIN(F_D3DModelCone);
QD_BUILTIN(F_D3DModelEllipsoid); QD_BUILTIN(F_D3DModelWall); QD_BUILTIN(F_D3DModelFloor);
// Fog and lights.
QD_BUILTIN(F_D3DSetFog); QD_BUILTIN(F_LightDefineAmbient); QD_BUILTIN(F_LightDefineDirection);
// Light indices run from 0 to 7; others are reported and change nothing.
QD_BUILTIN(F_LightDefinePoint); QD_BUILTIN(F_LightEnable); QD_BUILTIN(F_SetLighting); QD_BUILTIN(F_LightGetAmbient);
// F_LightGet answers seven numbers: enabled, kind, four values that depend on the kind, and the
// packed colour.
QD_BUILTIN(F_LightGet); QD_BUILTIN(F_GetLighting);
// Matrices, the matrix stack and the frustum.
QD_BUILTIN(F_MatrixGet); QD_BUILTIN(F_MatrixSet); QD_BUILTIN(F_MatrixBuildIdentity); QD_BUILTIN(F_MatrixBuild);
// The build forms only answer a matrix; F_MatrixSet puts one in use.
QD_BUILTIN(F_MatrixBuildLookAt); QD_BUILTIN(F_MatrixBuildProjectionOrtho);
QD_BUILTIN(F_MatrixBuildProjectionPerspective); QD_BUILTIN(F_MatrixBuildProjectionPerspectiveFov);
QD_BUILTIN(F_MatrixMultiply); QD_BUILTIN(F_MatrixTransformVertex); QD_BUILTIN(F_FrustumBuild);
// Needs planes set up first, as by F_FrustumBuild.
QD_BUILTIN(F_FrustumTestSphere);
// Push may be called without a matrix; Set may not.
QD_BUILTIN(F_MatrixStackPush); QD_BUILTIN(F_MatrixStackPop); QD_BUILTIN(F_MatrixStackSet); QD_BUILTIN(F_MatrixStackClear);
QD_BUILTIN(F_MatrixStackTop); QD_BUILTIN(F_MatrixStackIsEmpty);

// The draw side of the 3-D state back to its start (the primitive builder and the models).
void D3DDraw_ResetState();
