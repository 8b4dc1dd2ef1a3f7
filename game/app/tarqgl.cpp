/*
 * Holds global function pointers for OpenGL and GLX entry points, and a table that pairs each
 * listed name with the address of the pointer it fills. tarqglInitProcAddress walks the table,
 * asks getProcAddress for each name and stores the answer through the paired address, so the
 * pointers stay null until it has run. getProcAddress goes through s_lookup when tarqglSetLookup
 * has set one, and through glXGetProcAddressARB otherwise, so another lookup has to be set before
 * the table is walked. A new entry point needs both a pointer and a table row, as the walk reaches
 * a pointer only through its row. A name the lookup has no answer for leaves null in its pointer.
 */
#include "game/app/tarqgl.h"

// OpenGL 1.2
PFNGLBLENDCOLORPROC _glBlendColor = nullptr;
// The blend colour and blend equation entered OpenGL 1.2 with the optional imaging subset, so a
// driver of that version need not offer them, whereas glDrawRangeElements and the 3D texture calls
// of this group are not optional there.
PFNGLBLENDEQUATIONPROC _glBlendEquation = nullptr;
// The type is taken from the GL header's own prototype, as decltype(&function) gives exactly the
// matching pointer type with its calling convention. The operand is not evaluated, so naming
// glColorTable here does not make the program need that symbol at link time.
decltype(&glColorTable) _glColorTable = nullptr;
// The fv and iv forms differ only in the type of the values behind the pointer. Scale and bias
// have four components each, so the caller's array must hold four values for either.
decltype(&glColorTableParameterfv) _glColorTableParameterfv = nullptr;
decltype(&glColorTableParameteriv) _glColorTableParameteriv = nullptr;
// Takes its entries from the framebuffer instead of from client memory, so the result depends on
// the read buffer that is current at the call.
decltype(&glCopyColorTable) _glCopyColorTable = nullptr;
// Writes the whole table to the caller's memory, so the room needed follows from the table's width
// and the format and type asked for; the width can be had from the parameter queries below.
decltype(&glGetColorTable) _glGetColorTable = nullptr;
decltype(&glGetColorTableParameterfv) _glGetColorTableParameterfv = nullptr;
decltype(&glGetColorTableParameteriv) _glGetColorTableParameteriv = nullptr;
// Replaces a range of entries in a table that already exists; it cannot make the table larger, so
// the full table has to be specified first.
decltype(&glColorSubTable) _glColorSubTable = nullptr;
decltype(&glCopyColorSubTable) _glCopyColorSubTable = nullptr;
// The one- and two-dimensional filters are separate targets with separate state, so setting one
// leaves the other as it was.
decltype(&glConvolutionFilter1D) _glConvolutionFilter1D = nullptr;
decltype(&glConvolutionFilter2D) _glConvolutionFilter2D = nullptr;
// The scalar forms can carry only parameters that have a single value, such as the border mode.
// The four-component ones, such as filter scale and bias, need the v forms that follow each of
// them.
decltype(&glConvolutionParameterf) _glConvolutionParameterf = nullptr;
decltype(&glConvolutionParameterfv) _glConvolutionParameterfv = nullptr;
decltype(&glConvolutionParameteri) _glConvolutionParameteri = nullptr;
decltype(&glConvolutionParameteriv) _glConvolutionParameteriv = nullptr;
// The Copy forms read the filter's pixels from the framebuffer, as glCopyColorTable does for
// tables.
decltype(&glCopyConvolutionFilter1D) _glCopyConvolutionFilter1D = nullptr;
decltype(&glCopyConvolutionFilter2D) _glCopyConvolutionFilter2D = nullptr;
// Reads back a filter that was given as one image. A separable filter is held as a row and a
// column and is read by glGetSeparableFilter instead.
decltype(&glGetConvolutionFilter) _glGetConvolutionFilter = nullptr;
decltype(&glGetConvolutionParameterfv) _glGetConvolutionParameterfv = nullptr;
decltype(&glGetConvolutionParameteriv) _glGetConvolutionParameteriv = nullptr;
// Has separate destinations for the row and the column image, so the caller provides two buffers
// and not one for the product of both.
decltype(&glGetSeparableFilter) _glGetSeparableFilter = nullptr;
// Takes the filter as a row and a column image. For a 5 by 3 filter that is 5 + 3 = 8 elements,
// where glConvolutionFilter2D would take 5 * 3 = 15.
decltype(&glSeparableFilter2D) _glSeparableFilter2D = nullptr;
// The reset argument lets the read also clear the counters, which otherwise go on adding up from
// one read to the next.
decltype(&glGetHistogram) _glGetHistogram = nullptr;
decltype(&glGetHistogramParameterfv) _glGetHistogramParameterfv = nullptr;
decltype(&glGetHistogramParameteriv) _glGetHistogramParameteriv = nullptr;
// Minmax gives back two pixel values, the minimum and then the maximum, so the destination needs
// room for two elements of the chosen format.
decltype(&glGetMinmax) _glGetMinmax = nullptr;
decltype(&glGetMinmaxParameterfv) _glGetMinmaxParameterfv = nullptr;
decltype(&glGetMinmaxParameteriv) _glGetMinmaxParameteriv = nullptr;
// The sink argument decides whether pixels go on down the pipeline once they are counted. With it
// true, a pixel upload or draw feeds the histogram and leaves no other result.
decltype(&glHistogram) _glHistogram = nullptr;
// Has the same sink argument as glHistogram, with the same effect on the pixels that pass through.
decltype(&glMinmax) _glMinmax = nullptr;
// Clears the counters and keeps the histogram's width and format, so the table does not have to be
// specified again.
decltype(&glResetHistogram) _glResetHistogram = nullptr;
decltype(&glResetMinmax) _glResetMinmax = nullptr;
// The start and end arguments are a promise about the index values and not a selection. For the
// indices 4, 5, 6 they are 4 and 6, and an index outside the promised range has no defined result
// and need not raise an error.
PFNGLDRAWRANGEELEMENTSPROC _glDrawRangeElements = nullptr;
// From here on the types are the PFNGL...PROC typedefs of the GL extension header, which serve the
// same purpose as the decltype forms above.
PFNGLTEXIMAGE3DPROC _glTexImage3D = nullptr;
// Updates a box inside a level that glTexImage3D has already specified; the box has to lie within
// that level.
PFNGLTEXSUBIMAGE3DPROC _glTexSubImage3D = nullptr;
// Copies a two-dimensional framebuffer area into one slice, so filling a volume takes one call for
// each slice.
PFNGLCOPYTEXSUBIMAGE3DPROC _glCopyTexSubImage3D = nullptr;

// OpenGL 1.3
PFNGLACTIVETEXTUREPROC _glActiveTexture = nullptr;
// The value is clamped to the range 0 to 1, and the second argument inverts the resulting mask, so
// two draws can share a coverage value and still cover complementary samples.
PFNGLSAMPLECOVERAGEPROC _glSampleCoverage = nullptr;
// The compressed uploads take the data's size in bytes as an argument, and it must match what the
// format and the dimensions give; a size that does not match is an error and the image is not
// taken.
PFNGLCOMPRESSEDTEXIMAGE3DPROC _glCompressedTexImage3D = nullptr;
PFNGLCOMPRESSEDTEXIMAGE2DPROC _glCompressedTexImage2D = nullptr;
PFNGLCOMPRESSEDTEXIMAGE1DPROC _glCompressedTexImage1D = nullptr;
// Partial updates of compressed images are bound to the format's blocks. With 4 by 4 blocks, an
// offset of 4 or 8 is on a block edge and an offset of 6 is not.
PFNGLCOMPRESSEDTEXSUBIMAGE3DPROC _glCompressedTexSubImage3D = nullptr;
PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC _glCompressedTexSubImage2D = nullptr;
PFNGLCOMPRESSEDTEXSUBIMAGE1DPROC _glCompressedTexSubImage1D = nullptr;
// Returns the compressed bytes as they are stored, so the destination is sized by the level's
// compressed size and not by its width and height.
PFNGLGETCOMPRESSEDTEXIMAGEPROC _glGetCompressedTexImage = nullptr;
// Selects the unit for client-side texture coordinate arrays only. glActiveTexture selects the
// unit for texture binding and environment state, so code that sets up both has to call both.
decltype(&glClientActiveTexture) _glClientActiveTexture = nullptr;
// In this family the digit is the number of coordinates, the next letter their type (d, f, i or s
// for double, float, int or short), and a final v means a pointer to that many values. The first
// argument names the texture unit.
decltype(&glMultiTexCoord1d) _glMultiTexCoord1d = nullptr;
decltype(&glMultiTexCoord1dv) _glMultiTexCoord1dv = nullptr;
// With one coordinate given, the others take their defaults: t and r become 0 and q becomes 1.
decltype(&glMultiTexCoord1f) _glMultiTexCoord1f = nullptr;
decltype(&glMultiTexCoord1fv) _glMultiTexCoord1fv = nullptr;
// Integer texture coordinates are converted to their plain value and not scaled to a 0 to 1 range,
// so 3 means 3.0.
decltype(&glMultiTexCoord1i) _glMultiTexCoord1i = nullptr;
decltype(&glMultiTexCoord1iv) _glMultiTexCoord1iv = nullptr;
decltype(&glMultiTexCoord1s) _glMultiTexCoord1s = nullptr;
decltype(&glMultiTexCoord1sv) _glMultiTexCoord1sv = nullptr;
// The two-coordinate forms leave r at 0 and q at 1, which is what an ordinary 2D texture needs.
decltype(&glMultiTexCoord2d) _glMultiTexCoord2d = nullptr;
decltype(&glMultiTexCoord2dv) _glMultiTexCoord2dv = nullptr;
decltype(&glMultiTexCoord2f) _glMultiTexCoord2f = nullptr;
decltype(&glMultiTexCoord2fv) _glMultiTexCoord2fv = nullptr;
decltype(&glMultiTexCoord2i) _glMultiTexCoord2i = nullptr;
decltype(&glMultiTexCoord2iv) _glMultiTexCoord2iv = nullptr;
decltype(&glMultiTexCoord2s) _glMultiTexCoord2s = nullptr;
decltype(&glMultiTexCoord2sv) _glMultiTexCoord2sv = nullptr;
// The third coordinate reaches the texture only for targets that use it, such as 3D textures and
// cube maps.
decltype(&glMultiTexCoord3d) _glMultiTexCoord3d = nullptr;
decltype(&glMultiTexCoord3dv) _glMultiTexCoord3dv = nullptr;
decltype(&glMultiTexCoord3f) _glMultiTexCoord3f = nullptr;
decltype(&glMultiTexCoord3fv) _glMultiTexCoord3fv = nullptr;
decltype(&glMultiTexCoord3i) _glMultiTexCoord3i = nullptr;
decltype(&glMultiTexCoord3iv) _glMultiTexCoord3iv = nullptr;
decltype(&glMultiTexCoord3s) _glMultiTexCoord3s = nullptr;
decltype(&glMultiTexCoord3sv) _glMultiTexCoord3sv = nullptr;
// These forms also set q, by which the other coordinates are divided when the texture is looked
// up, so a q other than 1 scales the lookup.
decltype(&glMultiTexCoord4d) _glMultiTexCoord4d = nullptr;
decltype(&glMultiTexCoord4dv) _glMultiTexCoord4dv = nullptr;
decltype(&glMultiTexCoord4f) _glMultiTexCoord4f = nullptr;
decltype(&glMultiTexCoord4fv) _glMultiTexCoord4fv = nullptr;
decltype(&glMultiTexCoord4i) _glMultiTexCoord4i = nullptr;
decltype(&glMultiTexCoord4iv) _glMultiTexCoord4iv = nullptr;
decltype(&glMultiTexCoord4s) _glMultiTexCoord4s = nullptr;
decltype(&glMultiTexCoord4sv) _glMultiTexCoord4sv = nullptr;
// Takes the sixteen values in row-major order, where glLoadMatrixf takes them in column-major
// order. A translation then stands in elements 3, 7 and 11 instead of 12, 13 and 14.
decltype(&glLoadTransposeMatrixf) _glLoadTransposeMatrixf = nullptr;
decltype(&glLoadTransposeMatrixd) _glLoadTransposeMatrixd = nullptr;
// Multiplies the current matrix in the same order as glMultMatrixf does; only the layout of the
// argument in memory is transposed, not the order of the product.
decltype(&glMultTransposeMatrixf) _glMultTransposeMatrixf = nullptr;
decltype(&glMultTransposeMatrixd) _glMultTransposeMatrixd = nullptr;

// OpenGL 1.4
PFNGLBLENDFUNCSEPARATEPROC _glBlendFuncSeparate = nullptr;
// The first and count arrays are read side by side, so both must hold as many elements as the draw
// count says.
PFNGLMULTIDRAWARRAYSPROC _glMultiDrawArrays = nullptr;
// Each draw has its own entry in an array of index pointers. With an element buffer bound those
// entries are byte offsets into the buffer, not addresses.
PFNGLMULTIDRAWELEMENTSPROC _glMultiDrawElements = nullptr;
// The size limits and the fade threshold are single values. The distance attenuation has three
// coefficients, so it can be set only through a v form.
PFNGLPOINTPARAMETERFPROC _glPointParameterf = nullptr;
PFNGLPOINTPARAMETERFVPROC _glPointParameterfv = nullptr;
PFNGLPOINTPARAMETERIPROC _glPointParameteri = nullptr;
PFNGLPOINTPARAMETERIVPROC _glPointParameteriv = nullptr;
// The value is used for fog only when the fog coordinate source is set to it; otherwise fog goes
// on using the fragment's depth.
PFNGLFOGCOORDFPROC _glFogCoordf = nullptr;
PFNGLFOGCOORDFVPROC _glFogCoordfv = nullptr;
PFNGLFOGCOORDDPROC _glFogCoordd = nullptr;
PFNGLFOGCOORDDVPROC _glFogCoorddv = nullptr;
// Like the other array pointers, this takes effect only when its client array is enabled, and with
// a vertex buffer bound the pointer argument is an offset into that buffer.
PFNGLFOGCOORDPOINTERPROC _glFogCoordPointer = nullptr;
// The integer types are normalised as for glColor, so for a signed byte 127 means 1.0. There are
// three components and no alpha form in this family.
PFNGLSECONDARYCOLOR3BPROC _glSecondaryColor3b = nullptr;
PFNGLSECONDARYCOLOR3BVPROC _glSecondaryColor3bv = nullptr;
PFNGLSECONDARYCOLOR3DPROC _glSecondaryColor3d = nullptr;
PFNGLSECONDARYCOLOR3DVPROC _glSecondaryColor3dv = nullptr;
// Float values are taken as they are, with no scaling, unlike the integer forms around them.
PFNGLSECONDARYCOLOR3FPROC _glSecondaryColor3f = nullptr;
PFNGLSECONDARYCOLOR3FVPROC _glSecondaryColor3fv = nullptr;
PFNGLSECONDARYCOLOR3IPROC _glSecondaryColor3i = nullptr;
PFNGLSECONDARYCOLOR3IVPROC _glSecondaryColor3iv = nullptr;
PFNGLSECONDARYCOLOR3SPROC _glSecondaryColor3s = nullptr;
PFNGLSECONDARYCOLOR3SVPROC _glSecondaryColor3sv = nullptr;
// For unsigned types the largest value is 1.0, so with ub 255 is full intensity, and with us 65535
// is.
PFNGLSECONDARYCOLOR3UBPROC _glSecondaryColor3ub = nullptr;
PFNGLSECONDARYCOLOR3UBVPROC _glSecondaryColor3ubv = nullptr;
PFNGLSECONDARYCOLOR3UIPROC _glSecondaryColor3ui = nullptr;
PFNGLSECONDARYCOLOR3UIVPROC _glSecondaryColor3uiv = nullptr;
PFNGLSECONDARYCOLOR3USPROC _glSecondaryColor3us = nullptr;
PFNGLSECONDARYCOLOR3USVPROC _glSecondaryColor3usv = nullptr;
// The size argument has to be 3 here, as the colour has no alpha component.
PFNGLSECONDARYCOLORPOINTERPROC _glSecondaryColorPointer = nullptr;
// Sets the raster position directly in window coordinates, without the modelview and projection
// matrices and without clipping, so pixels can be placed even where a transformed position would
// be clipped and become invalid.
PFNGLWINDOWPOS2DPROC _glWindowPos2d = nullptr;
PFNGLWINDOWPOS2DVPROC _glWindowPos2dv = nullptr;
PFNGLWINDOWPOS2FPROC _glWindowPos2f = nullptr;
PFNGLWINDOWPOS2FVPROC _glWindowPos2fv = nullptr;
PFNGLWINDOWPOS2IPROC _glWindowPos2i = nullptr;
PFNGLWINDOWPOS2IVPROC _glWindowPos2iv = nullptr;
PFNGLWINDOWPOS2SPROC _glWindowPos2s = nullptr;
PFNGLWINDOWPOS2SVPROC _glWindowPos2sv = nullptr;
// The third coordinate is a depth that is clamped to 0 to 1 and then mapped through the depth
// range; the two-coordinate forms above act as if it were 0.
PFNGLWINDOWPOS3DPROC _glWindowPos3d = nullptr;
PFNGLWINDOWPOS3DVPROC _glWindowPos3dv = nullptr;
PFNGLWINDOWPOS3FPROC _glWindowPos3f = nullptr;
PFNGLWINDOWPOS3FVPROC _glWindowPos3fv = nullptr;
PFNGLWINDOWPOS3IPROC _glWindowPos3i = nullptr;
PFNGLWINDOWPOS3IVPROC _glWindowPos3iv = nullptr;
PFNGLWINDOWPOS3SPROC _glWindowPos3s = nullptr;
PFNGLWINDOWPOS3SVPROC _glWindowPos3sv = nullptr;

// OpenGL 1.5
PFNGLGENQUERIESPROC _glGenQueries = nullptr;
// Takes a count and an array of names, as the other glDelete... calls for object names do. Names
// that are 0 or not in use are ignored, so an array that is only partly filled with real names can
// be passed when the rest is 0.
PFNGLDELETEQUERIESPROC _glDeleteQueries = nullptr;
// A name from glGenQueries becomes a query object only at its first glBeginQuery, so this gives
// false for a name that has been generated and not yet used.
PFNGLISQUERYPROC _glIsQuery = nullptr;
// One query at a time can be active for a target, so begin and end have to come in pairs, and a
// query cannot be begun again before it has ended.
PFNGLBEGINQUERYPROC _glBeginQuery = nullptr;
PFNGLENDQUERYPROC _glEndQuery = nullptr;
// Asks about the target, such as which query is active and how many counter bits there are. The
// results of a query object come from the two calls after it.
PFNGLGETQUERYIVPROC _glGetQueryiv = nullptr;
// Asking for the result waits until the GPU has it. Asking first whether it is available lets the
// caller go on with other work in place of stalling.
PFNGLGETQUERYOBJECTIVPROC _glGetQueryObjectiv = nullptr;
// Reads the same result as unsigned, which matters for sample counts above 2147483647 that the
// signed form cannot represent.
PFNGLGETQUERYOBJECTUIVPROC _glGetQueryObjectuiv = nullptr;
// Binding changes how later pointer arguments are read: with a buffer bound, array and index
// pointers become byte offsets. Code that goes back to client memory has to bind 0 first.
PFNGLBINDBUFFERPROC _glBindBuffer = nullptr;
// Deleting a buffer that is bound in the current context puts that binding back to 0, so later
// pointer arguments are addresses again.
PFNGLDELETEBUFFERSPROC _glDeleteBuffers = nullptr;
// Only reserves names; a buffer object comes into being when the name is first bound.
PFNGLGENBUFFERSPROC _glGenBuffers = nullptr;
PFNGLISBUFFERPROC _glIsBuffer = nullptr;
// Replaces the whole storage, so the earlier contents and size are gone. A null data pointer
// allocates without filling, which leaves the contents undefined.
PFNGLBUFFERDATAPROC _glBufferData = nullptr;
// Writes into storage that already exists. Offset plus size must stay within the size that
// glBufferData set, and the buffer must not be mapped at the time.
PFNGLBUFFERSUBDATAPROC _glBufferSubData = nullptr;
// Copies from the buffer into client memory, which can make the caller wait until the GPU has
// finished writing the buffer.
PFNGLGETBUFFERSUBDATAPROC _glGetBufferSubData = nullptr;
// The returned address is good only until the buffer is unmapped, and null means that the mapping
// failed. While the buffer is mapped, drawing from it is an error.
PFNGLMAPBUFFERPROC _glMapBuffer = nullptr;
// Returns a boolean: false means that the contents were lost while the buffer was mapped, and the
// data has to be written again.
PFNGLUNMAPBUFFERPROC _glUnmapBuffer = nullptr;
PFNGLGETBUFFERPARAMETERIVPROC _glGetBufferParameteriv = nullptr;
// Gives the address of the current mapping, or null when the buffer is not mapped.
PFNGLGETBUFFERPOINTERVPROC _glGetBufferPointerv = nullptr;

// OpenGL 2.0
PFNGLBLENDEQUATIONSEPARATEPROC _glBlendEquationSeparate = nullptr;
// Entry i of the array says where the fragment shader's colour output i goes, so the order of the
// entries matters; an entry of GL_NONE drops that output.
PFNGLDRAWBUFFERSPROC _glDrawBuffers = nullptr;
// The face comes first, followed by the actions for stencil fail, depth fail and depth pass in
// that order. The front and back faces keep separate settings.
PFNGLSTENCILOPSEPARATEPROC _glStencilOpSeparate = nullptr;
// Takes a face and one function for it. _glStencilFuncSeparateATI has the same C parameter types
// but takes a front and a back function, so one cannot stand in for the other, and the compiler
// does not notice the exchange.
PFNGLSTENCILFUNCSEPARATEPROC _glStencilFuncSeparate = nullptr;
// The mask governs which stencil bits are written, and it also applies to glClear of the stencil
// buffer.
PFNGLSTENCILMASKSEPARATEPROC _glStencilMaskSeparate = nullptr;
// A shader may be attached before it has source or is compiled; what counts is its state when the
// program is linked.
PFNGLATTACHSHADERPROC _glAttachShader = nullptr;
// Takes effect at the next glLinkProgram, so calling it on a program that is already linked
// changes nothing until the program is linked again.
PFNGLBINDATTRIBLOCATIONPROC _glBindAttribLocation = nullptr;
// Reports nothing directly. Success is read afterwards through glGetShaderiv, and the messages
// through glGetShaderInfoLog.
PFNGLCOMPILESHADERPROC _glCompileShader = nullptr;
// Returns 0 when the program cannot be created, so 0 is never the name of a program.
PFNGLCREATEPROGRAMPROC _glCreateProgram = nullptr;
PFNGLCREATESHADERPROC _glCreateShader = nullptr;
// A program that is in use is only marked and goes away once it is no longer current, so deleting
// it does not disturb drawing in progress.
PFNGLDELETEPROGRAMPROC _glDeleteProgram = nullptr;
// A shader that is still attached is only marked for deletion. Deleting shaders right after a
// successful link is therefore fine, as they live until they are detached or the program goes.
PFNGLDELETESHADERPROC _glDeleteShader = nullptr;
// Lets go of an attached shader; if the shader was already marked for deletion, this is the step
// that frees it.
PFNGLDETACHSHADERPROC _glDetachShader = nullptr;
// With its array disabled, an attribute takes the constant value last set by the glVertexAttrib...
// calls for all vertices of a draw.
PFNGLDISABLEVERTEXATTRIBARRAYPROC _glDisableVertexAttribArray = nullptr;
// An enabled array is read for every draw, so it needs a valid pointer or buffer even when the
// current program does not use that attribute.
PFNGLENABLEVERTEXATTRIBARRAYPROC _glEnableVertexAttribArray = nullptr;
// The index runs over the active attributes and is not the location; the location is found from
// the returned name through glGetAttribLocation.
PFNGLGETACTIVEATTRIBPROC _glGetActiveAttrib = nullptr;
// The index counts active uniforms only, and a uniform the linker found unused is not among them.
// An array is reported once, with its size, and not once for each element.
PFNGLGETACTIVEUNIFORMPROC _glGetActiveUniform = nullptr;
PFNGLGETATTACHEDSHADERSPROC _glGetAttachedShaders = nullptr;
// Returns -1 for a name that is not an active attribute. As locations are settled by linking, the
// answer holds until the program is linked again.
PFNGLGETATTRIBLOCATIONPROC _glGetAttribLocation = nullptr;
// Reports link and validation status and the length of the info log. That length includes the
// terminating null, so a buffer of exactly that size is large enough.
PFNGLGETPROGRAMIVPROC _glGetProgramiv = nullptr;
// Writes at most the given number of characters with the terminating null counted in, so a short
// buffer gives a cut but terminated text.
PFNGLGETPROGRAMINFOLOGPROC _glGetProgramInfoLog = nullptr;
// The shader's counterpart of glGetProgramiv; compile status is asked here, link status there.
PFNGLGETSHADERIVPROC _glGetShaderiv = nullptr;
PFNGLGETSHADERINFOLOGPROC _glGetShaderInfoLog = nullptr;
// Returns the source as one string, even if glShaderSource was given several pieces.
PFNGLGETSHADERSOURCEPROC _glGetShaderSource = nullptr;
// Returns -1 when the program has no such active uniform. The glUniform... calls silently ignore a
// location of -1, so a misspelt or unused name shows no error.
PFNGLGETUNIFORMLOCATIONPROC _glGetUniformLocation = nullptr;
// Reads a single uniform's value, so the destination must have room for all its components: a 4 by
// 4 matrix writes 16 floats.
PFNGLGETUNIFORMFVPROC _glGetUniformfv = nullptr;
PFNGLGETUNIFORMIVPROC _glGetUniformiv = nullptr;
// The three typed forms read the same attribute state and differ in the type of the result. The
// current value has four components, the other parameters one.
PFNGLGETVERTEXATTRIBDVPROC _glGetVertexAttribdv = nullptr;
PFNGLGETVERTEXATTRIBFVPROC _glGetVertexAttribfv = nullptr;
PFNGLGETVERTEXATTRIBIVPROC _glGetVertexAttribiv = nullptr;
// The pointer of the array is asked for here and not through the typed forms, as an address does
// not fit their result types. With a buffer bound it is the offset that was given.
PFNGLGETVERTEXATTRIBPOINTERVPROC _glGetVertexAttribPointerv = nullptr;
// A name is a program or a shader, never both, since the two share one name space.
PFNGLISPROGRAMPROC _glIsProgram = nullptr;
PFNGLISSHADERPROC _glIsShader = nullptr;
// Linking sets all the program's uniforms back to their initial values and can give them new
// locations, so locations and values have to be fetched and set again afterwards.
PFNGLLINKPROGRAMPROC _glLinkProgram = nullptr;
// The strings are copied, so the caller may free them after the call. A null length array means
// that each string ends with a null character.
PFNGLSHADERSOURCEPROC _glShaderSource = nullptr;
// A program of 0 goes back to fixed-function processing in contexts that have it.
PFNGLUSEPROGRAMPROC _glUseProgram = nullptr;
// The glUniform... calls write to the program that is in use and take no program argument, so
// glUseProgram has to come first.
PFNGLUNIFORM1FPROC _glUniform1f = nullptr;
PFNGLUNIFORM2FPROC _glUniform2f = nullptr;
PFNGLUNIFORM3FPROC _glUniform3f = nullptr;
PFNGLUNIFORM4FPROC _glUniform4f = nullptr;
// The integer forms also set samplers, where the value is the texture unit's number: 0 for
// GL_TEXTURE0, and not the enumerant itself.
PFNGLUNIFORM1IPROC _glUniform1i = nullptr;
PFNGLUNIFORM2IPROC _glUniform2i = nullptr;
PFNGLUNIFORM3IPROC _glUniform3i = nullptr;
PFNGLUNIFORM4IPROC _glUniform4i = nullptr;
// The count is the number of array elements and not of floats: glUniform3fv with a count of 2
// reads 6 floats. A uniform that is not an array takes a count of 1.
PFNGLUNIFORM1FVPROC _glUniform1fv = nullptr;
PFNGLUNIFORM2FVPROC _glUniform2fv = nullptr;
PFNGLUNIFORM3FVPROC _glUniform3fv = nullptr;
PFNGLUNIFORM4FVPROC _glUniform4fv = nullptr;
// As with the float arrays, the count is in vectors: glUniform2iv with a count of 3 reads 6
// integers.
PFNGLUNIFORM1IVPROC _glUniform1iv = nullptr;
PFNGLUNIFORM2IVPROC _glUniform2iv = nullptr;
PFNGLUNIFORM3IVPROC _glUniform3iv = nullptr;
PFNGLUNIFORM4IVPROC _glUniform4iv = nullptr;
// Each matrix is 4, 9 or 16 floats for the 2, 3 and 4 forms, in column-major order unless the
// transpose argument is true.
PFNGLUNIFORMMATRIX2FVPROC _glUniformMatrix2fv = nullptr;
PFNGLUNIFORMMATRIX3FVPROC _glUniformMatrix3fv = nullptr;
// One 4 by 4 matrix is a count of 1, not 16; a larger count writes on into the following elements
// of a matrix array.
PFNGLUNIFORMMATRIX4FVPROC _glUniformMatrix4fv = nullptr;
// Checks the program against the GL state of the moment, such as samplers of different types on
// one unit, so the answer is good only for that state.
PFNGLVALIDATEPROGRAMPROC _glValidateProgram = nullptr;
// Sets an attribute's current value, which is used when no array is enabled for it. Components
// that are not given become 0, 0 and 1 for y, z and w.
PFNGLVERTEXATTRIB1DPROC _glVertexAttrib1d = nullptr;
PFNGLVERTEXATTRIB1DVPROC _glVertexAttrib1dv = nullptr;
// In fixed-function contexts, setting attribute 0 between glBegin and glEnd emits a vertex, as
// glVertex does, so the other attributes have to be set before it.
PFNGLVERTEXATTRIB1FPROC _glVertexAttrib1f = nullptr;
PFNGLVERTEXATTRIB1FVPROC _glVertexAttrib1fv = nullptr;
// The short forms convert the number to a float without scaling; only the forms with an N in the
// name normalise.
PFNGLVERTEXATTRIB1SPROC _glVertexAttrib1s = nullptr;
PFNGLVERTEXATTRIB1SVPROC _glVertexAttrib1sv = nullptr;
// With two components given, z becomes 0 and w becomes 1.
PFNGLVERTEXATTRIB2DPROC _glVertexAttrib2d = nullptr;
PFNGLVERTEXATTRIB2DVPROC _glVertexAttrib2dv = nullptr;
PFNGLVERTEXATTRIB2FPROC _glVertexAttrib2f = nullptr;
PFNGLVERTEXATTRIB2FVPROC _glVertexAttrib2fv = nullptr;
PFNGLVERTEXATTRIB2SPROC _glVertexAttrib2s = nullptr;
PFNGLVERTEXATTRIB2SVPROC _glVertexAttrib2sv = nullptr;
// With three components given, w becomes 1, so a position passed this way is a point and not a
// direction.
PFNGLVERTEXATTRIB3DPROC _glVertexAttrib3d = nullptr;
PFNGLVERTEXATTRIB3DVPROC _glVertexAttrib3dv = nullptr;
PFNGLVERTEXATTRIB3FPROC _glVertexAttrib3f = nullptr;
PFNGLVERTEXATTRIB3FVPROC _glVertexAttrib3fv = nullptr;
PFNGLVERTEXATTRIB3SPROC _glVertexAttrib3s = nullptr;
PFNGLVERTEXATTRIB3SVPROC _glVertexAttrib3sv = nullptr;
// The N stands for normalised: integer values are scaled to -1 to 1, or 0 to 1 for unsigned types.
// An unsigned byte of 255 arrives as 1.0 here and as 255.0 through glVertexAttrib4ubv.
PFNGLVERTEXATTRIB4NBVPROC _glVertexAttrib4Nbv = nullptr;
PFNGLVERTEXATTRIB4NIVPROC _glVertexAttrib4Niv = nullptr;
PFNGLVERTEXATTRIB4NSVPROC _glVertexAttrib4Nsv = nullptr;
// The only normalised form that takes its four components as separate arguments; the others in the
// family take a pointer.
PFNGLVERTEXATTRIB4NUBPROC _glVertexAttrib4Nub = nullptr;
PFNGLVERTEXATTRIB4NUBVPROC _glVertexAttrib4Nubv = nullptr;
PFNGLVERTEXATTRIB4NUIVPROC _glVertexAttrib4Nuiv = nullptr;
PFNGLVERTEXATTRIB4NUSVPROC _glVertexAttrib4Nusv = nullptr;
// Without the N the bytes keep their numeric value, so a shader that expects a colour from 0 to 1
// must not be fed through this form.
PFNGLVERTEXATTRIB4BVPROC _glVertexAttrib4bv = nullptr;
PFNGLVERTEXATTRIB4DPROC _glVertexAttrib4d = nullptr;
PFNGLVERTEXATTRIB4DVPROC _glVertexAttrib4dv = nullptr;
PFNGLVERTEXATTRIB4FPROC _glVertexAttrib4f = nullptr;
PFNGLVERTEXATTRIB4FVPROC _glVertexAttrib4fv = nullptr;
PFNGLVERTEXATTRIB4IVPROC _glVertexAttrib4iv = nullptr;
PFNGLVERTEXATTRIB4SPROC _glVertexAttrib4s = nullptr;
PFNGLVERTEXATTRIB4SVPROC _glVertexAttrib4sv = nullptr;
// Suits small integers such as bone indices, which must reach the shader unscaled.
PFNGLVERTEXATTRIB4UBVPROC _glVertexAttrib4ubv = nullptr;
PFNGLVERTEXATTRIB4UIVPROC _glVertexAttrib4uiv = nullptr;
PFNGLVERTEXATTRIB4USVPROC _glVertexAttrib4usv = nullptr;
// Records the buffer that is bound to GL_ARRAY_BUFFER at the time of the call, so the buffer is
// bound first and can be unbound afterwards. A stride of 0 means tightly packed, so three floats
// are 12 bytes apart.
PFNGLVERTEXATTRIBPOINTERPROC _glVertexAttribPointer = nullptr;

// ARB
PFNGLACTIVETEXTUREARBPROC _glActiveTextureARB = nullptr;
// The ARB names have pointers of their own next to the core ones above. Each pointer is looked up
// by its own name, so the presence of one says nothing about the other.
PFNGLCLIENTACTIVETEXTUREARBPROC _glClientActiveTextureARB = nullptr;
// The digit and the letters mean the same as in the core glMultiTexCoord family, and so do the
// defaults for coordinates that are not given.
PFNGLMULTITEXCOORD1DARBPROC _glMultiTexCoord1dARB = nullptr;
PFNGLMULTITEXCOORD1DVARBPROC _glMultiTexCoord1dvARB = nullptr;
PFNGLMULTITEXCOORD1FARBPROC _glMultiTexCoord1fARB = nullptr;
PFNGLMULTITEXCOORD1FVARBPROC _glMultiTexCoord1fvARB = nullptr;
PFNGLMULTITEXCOORD1IARBPROC _glMultiTexCoord1iARB = nullptr;
PFNGLMULTITEXCOORD1IVARBPROC _glMultiTexCoord1ivARB = nullptr;
PFNGLMULTITEXCOORD1SARBPROC _glMultiTexCoord1sARB = nullptr;
PFNGLMULTITEXCOORD1SVARBPROC _glMultiTexCoord1svARB = nullptr;
PFNGLMULTITEXCOORD2DARBPROC _glMultiTexCoord2dARB = nullptr;
PFNGLMULTITEXCOORD2DVARBPROC _glMultiTexCoord2dvARB = nullptr;
PFNGLMULTITEXCOORD2FARBPROC _glMultiTexCoord2fARB = nullptr;
PFNGLMULTITEXCOORD2FVARBPROC _glMultiTexCoord2fvARB = nullptr;
PFNGLMULTITEXCOORD2IARBPROC _glMultiTexCoord2iARB = nullptr;
PFNGLMULTITEXCOORD2IVARBPROC _glMultiTexCoord2ivARB = nullptr;
PFNGLMULTITEXCOORD2SARBPROC _glMultiTexCoord2sARB = nullptr;
PFNGLMULTITEXCOORD2SVARBPROC _glMultiTexCoord2svARB = nullptr;
PFNGLMULTITEXCOORD3DARBPROC _glMultiTexCoord3dARB = nullptr;
PFNGLMULTITEXCOORD3DVARBPROC _glMultiTexCoord3dvARB = nullptr;
PFNGLMULTITEXCOORD3FARBPROC _glMultiTexCoord3fARB = nullptr;
PFNGLMULTITEXCOORD3FVARBPROC _glMultiTexCoord3fvARB = nullptr;
PFNGLMULTITEXCOORD3IARBPROC _glMultiTexCoord3iARB = nullptr;
PFNGLMULTITEXCOORD3IVARBPROC _glMultiTexCoord3ivARB = nullptr;
PFNGLMULTITEXCOORD3SARBPROC _glMultiTexCoord3sARB = nullptr;
PFNGLMULTITEXCOORD3SVARBPROC _glMultiTexCoord3svARB = nullptr;
PFNGLMULTITEXCOORD4DARBPROC _glMultiTexCoord4dARB = nullptr;
PFNGLMULTITEXCOORD4DVARBPROC _glMultiTexCoord4dvARB = nullptr;
PFNGLMULTITEXCOORD4FARBPROC _glMultiTexCoord4fARB = nullptr;
PFNGLMULTITEXCOORD4FVARBPROC _glMultiTexCoord4fvARB = nullptr;
PFNGLMULTITEXCOORD4IARBPROC _glMultiTexCoord4iARB = nullptr;
PFNGLMULTITEXCOORD4IVARBPROC _glMultiTexCoord4ivARB = nullptr;
PFNGLMULTITEXCOORD4SARBPROC _glMultiTexCoord4sARB = nullptr;
PFNGLMULTITEXCOORD4SVARBPROC _glMultiTexCoord4svARB = nullptr;
// Takes row-major values, as the core form does.
PFNGLLOADTRANSPOSEMATRIXFARBPROC _glLoadTransposeMatrixfARB = nullptr;
PFNGLLOADTRANSPOSEMATRIXDARBPROC _glLoadTransposeMatrixdARB = nullptr;
PFNGLMULTTRANSPOSEMATRIXFARBPROC _glMultTransposeMatrixfARB = nullptr;
PFNGLMULTTRANSPOSEMATRIXDARBPROC _glMultTransposeMatrixdARB = nullptr;
// Shares its state with glSampleCoverage where a driver has both, so the later call wins whichever
// name was used.
PFNGLSAMPLECOVERAGEARBPROC _glSampleCoverageARB = nullptr;
// The size in bytes has to match the format and dimensions here as well.
PFNGLCOMPRESSEDTEXIMAGE3DARBPROC _glCompressedTexImage3DARB = nullptr;
PFNGLCOMPRESSEDTEXIMAGE2DARBPROC _glCompressedTexImage2DARB = nullptr;
PFNGLCOMPRESSEDTEXIMAGE1DARBPROC _glCompressedTexImage1DARB = nullptr;
PFNGLCOMPRESSEDTEXSUBIMAGE3DARBPROC _glCompressedTexSubImage3DARB = nullptr;
PFNGLCOMPRESSEDTEXSUBIMAGE2DARBPROC _glCompressedTexSubImage2DARB = nullptr;
PFNGLCOMPRESSEDTEXSUBIMAGE1DARBPROC _glCompressedTexSubImage1DARB = nullptr;
PFNGLGETCOMPRESSEDTEXIMAGEARBPROC _glGetCompressedTexImageARB = nullptr;
// The ARB extension has only float forms; the integer forms came with the core version.
PFNGLPOINTPARAMETERFARBPROC _glPointParameterfARB = nullptr;
PFNGLPOINTPARAMETERFVARBPROC _glPointParameterfvARB = nullptr;
// Weights of integer type are normalised, so a ub weight of 255 is 1.0. The first argument is the
// number of weights behind the pointer.
PFNGLWEIGHTBVARBPROC _glWeightbvARB = nullptr;
PFNGLWEIGHTSVARBPROC _glWeightsvARB = nullptr;
PFNGLWEIGHTIVARBPROC _glWeightivARB = nullptr;
PFNGLWEIGHTFVARBPROC _glWeightfvARB = nullptr;
PFNGLWEIGHTDVARBPROC _glWeightdvARB = nullptr;
// The unsigned types scale from 0 to 1, where the signed forms above can also give negative
// weights.
PFNGLWEIGHTUBVARBPROC _glWeightubvARB = nullptr;
PFNGLWEIGHTUSVARBPROC _glWeightusvARB = nullptr;
PFNGLWEIGHTUIVARBPROC _glWeightuivARB = nullptr;
// The array form takes the number of weights for each vertex as its size argument, followed by
// type, stride and pointer as for other arrays.
PFNGLWEIGHTPOINTERARBPROC _glWeightPointerARB = nullptr;
// Sets how many matrices are blended for a vertex. It has to agree with the number of weights
// supplied, where the last weight can be left for the GL to work out as 1 minus the sum of the
// others.
PFNGLVERTEXBLENDARBPROC _glVertexBlendARB = nullptr;
// Chooses which palette matrix the following matrix calls change while the matrix mode is the
// palette, so loading a palette alternates this call with a matrix load.
PFNGLCURRENTPALETTEMATRIXARBPROC _glCurrentPaletteMatrixARB = nullptr;
// The indices name the palette matrices that go with the vertex's weights, one index for each
// weight, so their order has to match the order of the weights.
PFNGLMATRIXINDEXUBVARBPROC _glMatrixIndexubvARB = nullptr;
PFNGLMATRIXINDEXUSVARBPROC _glMatrixIndexusvARB = nullptr;
PFNGLMATRIXINDEXUIVARBPROC _glMatrixIndexuivARB = nullptr;
// The index array must be of an unsigned type, as its values select matrices and cannot be
// negative.
PFNGLMATRIXINDEXPOINTERARBPROC _glMatrixIndexPointerARB = nullptr;
// Same rules as the core window positions: no transformation, no clipping, and a depth of 0 for
// the two-coordinate forms.
PFNGLWINDOWPOS2DARBPROC _glWindowPos2dARB = nullptr;
PFNGLWINDOWPOS2DVARBPROC _glWindowPos2dvARB = nullptr;
PFNGLWINDOWPOS2FARBPROC _glWindowPos2fARB = nullptr;
PFNGLWINDOWPOS2FVARBPROC _glWindowPos2fvARB = nullptr;
PFNGLWINDOWPOS2IARBPROC _glWindowPos2iARB = nullptr;
PFNGLWINDOWPOS2IVARBPROC _glWindowPos2ivARB = nullptr;
PFNGLWINDOWPOS2SARBPROC _glWindowPos2sARB = nullptr;
PFNGLWINDOWPOS2SVARBPROC _glWindowPos2svARB = nullptr;
PFNGLWINDOWPOS3DARBPROC _glWindowPos3dARB = nullptr;
PFNGLWINDOWPOS3DVARBPROC _glWindowPos3dvARB = nullptr;
PFNGLWINDOWPOS3FARBPROC _glWindowPos3fARB = nullptr;
PFNGLWINDOWPOS3FVARBPROC _glWindowPos3fvARB = nullptr;
PFNGLWINDOWPOS3IARBPROC _glWindowPos3iARB = nullptr;
PFNGLWINDOWPOS3IVARBPROC _glWindowPos3ivARB = nullptr;
PFNGLWINDOWPOS3SARBPROC _glWindowPos3sARB = nullptr;
PFNGLWINDOWPOS3SVARBPROC _glWindowPos3svARB = nullptr;
// These attributes belong to the ARB vertex program and vertex shader extensions together, which
// is why the names carry no hint of either.
PFNGLVERTEXATTRIB1DARBPROC _glVertexAttrib1dARB = nullptr;
PFNGLVERTEXATTRIB1DVARBPROC _glVertexAttrib1dvARB = nullptr;
PFNGLVERTEXATTRIB1FARBPROC _glVertexAttrib1fARB = nullptr;
PFNGLVERTEXATTRIB1FVARBPROC _glVertexAttrib1fvARB = nullptr;
PFNGLVERTEXATTRIB1SARBPROC _glVertexAttrib1sARB = nullptr;
PFNGLVERTEXATTRIB1SVARBPROC _glVertexAttrib1svARB = nullptr;
// Components that are not given take the same defaults, 0 for y and z and 1 for w.
PFNGLVERTEXATTRIB2DARBPROC _glVertexAttrib2dARB = nullptr;
PFNGLVERTEXATTRIB2DVARBPROC _glVertexAttrib2dvARB = nullptr;
PFNGLVERTEXATTRIB2FARBPROC _glVertexAttrib2fARB = nullptr;
PFNGLVERTEXATTRIB2FVARBPROC _glVertexAttrib2fvARB = nullptr;
PFNGLVERTEXATTRIB2SARBPROC _glVertexAttrib2sARB = nullptr;
PFNGLVERTEXATTRIB2SVARBPROC _glVertexAttrib2svARB = nullptr;
PFNGLVERTEXATTRIB3DARBPROC _glVertexAttrib3dARB = nullptr;
PFNGLVERTEXATTRIB3DVARBPROC _glVertexAttrib3dvARB = nullptr;
PFNGLVERTEXATTRIB3FARBPROC _glVertexAttrib3fARB = nullptr;
PFNGLVERTEXATTRIB3FVARBPROC _glVertexAttrib3fvARB = nullptr;
PFNGLVERTEXATTRIB3SARBPROC _glVertexAttrib3sARB = nullptr;
PFNGLVERTEXATTRIB3SVARBPROC _glVertexAttrib3svARB = nullptr;
// The N has the same meaning as in the core names: integer values are scaled into a unit range.
PFNGLVERTEXATTRIB4NBVARBPROC _glVertexAttrib4NbvARB = nullptr;
PFNGLVERTEXATTRIB4NIVARBPROC _glVertexAttrib4NivARB = nullptr;
PFNGLVERTEXATTRIB4NSVARBPROC _glVertexAttrib4NsvARB = nullptr;
PFNGLVERTEXATTRIB4NUBARBPROC _glVertexAttrib4NubARB = nullptr;
PFNGLVERTEXATTRIB4NUBVARBPROC _glVertexAttrib4NubvARB = nullptr;
PFNGLVERTEXATTRIB4NUIVARBPROC _glVertexAttrib4NuivARB = nullptr;
PFNGLVERTEXATTRIB4NUSVARBPROC _glVertexAttrib4NusvARB = nullptr;
// Plain conversion with no scaling, as for the core forms without the N.
PFNGLVERTEXATTRIB4BVARBPROC _glVertexAttrib4bvARB = nullptr;
PFNGLVERTEXATTRIB4DARBPROC _glVertexAttrib4dARB = nullptr;
PFNGLVERTEXATTRIB4DVARBPROC _glVertexAttrib4dvARB = nullptr;
PFNGLVERTEXATTRIB4FARBPROC _glVertexAttrib4fARB = nullptr;
PFNGLVERTEXATTRIB4FVARBPROC _glVertexAttrib4fvARB = nullptr;
PFNGLVERTEXATTRIB4IVARBPROC _glVertexAttrib4ivARB = nullptr;
PFNGLVERTEXATTRIB4SARBPROC _glVertexAttrib4sARB = nullptr;
PFNGLVERTEXATTRIB4SVARBPROC _glVertexAttrib4svARB = nullptr;
PFNGLVERTEXATTRIB4UBVARBPROC _glVertexAttrib4ubvARB = nullptr;
PFNGLVERTEXATTRIB4UIVARBPROC _glVertexAttrib4uivARB = nullptr;
PFNGLVERTEXATTRIB4USVARBPROC _glVertexAttrib4usvARB = nullptr;
// The pointer is read as a byte offset when a buffer is bound, whether the buffer was bound
// through the ARB name or the core one.
PFNGLVERTEXATTRIBPOINTERARBPROC _glVertexAttribPointerARB = nullptr;
// Takes the attribute's index and not an array enumerant as glEnableClientState does.
PFNGLENABLEVERTEXATTRIBARRAYARBPROC _glEnableVertexAttribArrayARB = nullptr;
PFNGLDISABLEVERTEXATTRIBARRAYARBPROC _glDisableVertexAttribArrayARB = nullptr;
// The current value comes back with four components, so the destination needs room for four.
PFNGLGETVERTEXATTRIBDVARBPROC _glGetVertexAttribdvARB = nullptr;
PFNGLGETVERTEXATTRIBFVARBPROC _glGetVertexAttribfvARB = nullptr;
PFNGLGETVERTEXATTRIBIVARBPROC _glGetVertexAttribivARB = nullptr;
PFNGLGETVERTEXATTRIBPOINTERVARBPROC _glGetVertexAttribPointervARB = nullptr;
// Sizes and offsets in this family have the types GLsizeiptrARB and GLintptrARB, which are as wide
// as a pointer, so they differ between 32-bit and 64-bit builds.
PFNGLBINDBUFFERARBPROC _glBindBufferARB = nullptr;
PFNGLDELETEBUFFERSARBPROC _glDeleteBuffersARB = nullptr;
PFNGLGENBUFFERSARBPROC _glGenBuffersARB = nullptr;
PFNGLISBUFFERARBPROC _glIsBufferARB = nullptr;
// The usage argument is a hint about how the data will be used; a wrong one costs speed and not
// correctness.
PFNGLBUFFERDATAARBPROC _glBufferDataARB = nullptr;
PFNGLBUFFERSUBDATAARBPROC _glBufferSubDataARB = nullptr;
PFNGLGETBUFFERSUBDATAARBPROC _glGetBufferSubDataARB = nullptr;
// The rules of the core mapping hold: the address ends with the unmap, and drawing from a mapped
// buffer is an error.
PFNGLMAPBUFFERARBPROC _glMapBufferARB = nullptr;
// The boolean result has to be looked at, as false means that the mapped contents were lost.
PFNGLUNMAPBUFFERARBPROC _glUnmapBufferARB = nullptr;
PFNGLGETBUFFERPARAMETERIVARBPROC _glGetBufferParameterivARB = nullptr;
PFNGLGETBUFFERPOINTERVARBPROC _glGetBufferPointervARB = nullptr;
// The ARB query extension counts samples that pass the depth test, and names are generated and
// deleted as for the core calls.
PFNGLGENQUERIESARBPROC _glGenQueriesARB = nullptr;
PFNGLDELETEQUERIESARBPROC _glDeleteQueriesARB = nullptr;
PFNGLISQUERYARBPROC _glIsQueryARB = nullptr;
// Begin and end must be paired for a target, with one active query at a time.
PFNGLBEGINQUERYARBPROC _glBeginQueryARB = nullptr;
PFNGLENDQUERYARBPROC _glEndQueryARB = nullptr;
PFNGLGETQUERYIVARBPROC _glGetQueryivARB = nullptr;
// Reading the result waits for the GPU; the availability parameter does not.
PFNGLGETQUERYOBJECTIVARBPROC _glGetQueryObjectivARB = nullptr;
PFNGLGETQUERYOBJECTUIVARBPROC _glGetQueryObjectuivARB = nullptr;
// The shader object extension has one handle type, GLhandleARB, for shaders and programs alike, so
// one call deletes both, where the core API has a call for each.
PFNGLDELETEOBJECTARBPROC _glDeleteObjectARB = nullptr;
// Returns the handle of the object in use for the given kind, such as the current program object,
// and 0 when there is none.
PFNGLGETHANDLEARBPROC _glGetHandleARB = nullptr;
PFNGLDETACHOBJECTARBPROC _glDetachObjectARB = nullptr;
// Returns a GLhandleARB. Handles of this family belong with the other ...ObjectARB calls and are
// not to be mixed with names from glCreateShader.
PFNGLCREATESHADEROBJECTARBPROC _glCreateShaderObjectARB = nullptr;
// Has the core call's rule for lengths: a null length array means null-terminated strings.
PFNGLSHADERSOURCEARBPROC _glShaderSourceARB = nullptr;
PFNGLCOMPILESHADERARBPROC _glCompileShaderARB = nullptr;
PFNGLCREATEPROGRAMOBJECTARBPROC _glCreateProgramObjectARB = nullptr;
// The container comes first and the attached object second; both are of the same handle type, so
// swapped arguments still compile.
PFNGLATTACHOBJECTARBPROC _glAttachObjectARB = nullptr;
PFNGLLINKPROGRAMARBPROC _glLinkProgramARB = nullptr;
// A handle of 0 turns programmable processing off and goes back to the fixed pipeline.
PFNGLUSEPROGRAMOBJECTARBPROC _glUseProgramObjectARB = nullptr;
PFNGLVALIDATEPROGRAMARBPROC _glValidateProgramARB = nullptr;
// Writes to the program object in use, just as the core uniforms do.
PFNGLUNIFORM1FARBPROC _glUniform1fARB = nullptr;
PFNGLUNIFORM2FARBPROC _glUniform2fARB = nullptr;
PFNGLUNIFORM3FARBPROC _glUniform3fARB = nullptr;
PFNGLUNIFORM4FARBPROC _glUniform4fARB = nullptr;
// Samplers are set through the integer forms here as well, with the unit's number as the value.
PFNGLUNIFORM1IARBPROC _glUniform1iARB = nullptr;
PFNGLUNIFORM2IARBPROC _glUniform2iARB = nullptr;
PFNGLUNIFORM3IARBPROC _glUniform3iARB = nullptr;
PFNGLUNIFORM4IARBPROC _glUniform4iARB = nullptr;
// Counts are in vectors, so glUniform4fvARB with a count of 2 reads 8 floats.
PFNGLUNIFORM1FVARBPROC _glUniform1fvARB = nullptr;
PFNGLUNIFORM2FVARBPROC _glUniform2fvARB = nullptr;
PFNGLUNIFORM3FVARBPROC _glUniform3fvARB = nullptr;
PFNGLUNIFORM4FVARBPROC _glUniform4fvARB = nullptr;
PFNGLUNIFORM1IVARBPROC _glUniform1ivARB = nullptr;
PFNGLUNIFORM2IVARBPROC _glUniform2ivARB = nullptr;
PFNGLUNIFORM3IVARBPROC _glUniform3ivARB = nullptr;
PFNGLUNIFORM4IVARBPROC _glUniform4ivARB = nullptr;
// The transpose flag and the column-major default are as for the core matrices.
PFNGLUNIFORMMATRIX2FVARBPROC _glUniformMatrix2fvARB = nullptr;
PFNGLUNIFORMMATRIX3FVARBPROC _glUniformMatrix3fvARB = nullptr;
PFNGLUNIFORMMATRIX4FVARBPROC _glUniformMatrix4fvARB = nullptr;
// One query covers both kinds of object: compile status for shaders and link status for programs,
// where the core API splits them into glGetShaderiv and glGetProgramiv.
PFNGLGETOBJECTPARAMETERFVARBPROC _glGetObjectParameterfvARB = nullptr;
PFNGLGETOBJECTPARAMETERIVARBPROC _glGetObjectParameterivARB = nullptr;
// Also serves shaders and programs alike. The length to allocate comes from
// glGetObjectParameterivARB and counts the terminating null.
PFNGLGETINFOLOGARBPROC _glGetInfoLogARB = nullptr;
PFNGLGETATTACHEDOBJECTSARBPROC _glGetAttachedObjectsARB = nullptr;
// Gives -1 for a name that is not an active uniform, and such a location is ignored by the uniform
// calls.
PFNGLGETUNIFORMLOCATIONARBPROC _glGetUniformLocationARB = nullptr;
PFNGLGETACTIVEUNIFORMARBPROC _glGetActiveUniformARB = nullptr;
PFNGLGETUNIFORMFVARBPROC _glGetUniformfvARB = nullptr;
PFNGLGETUNIFORMIVARBPROC _glGetUniformivARB = nullptr;
PFNGLGETSHADERSOURCEARBPROC _glGetShaderSourceARB = nullptr;
// Works at the next link, so it has to come before glLinkProgramARB.
PFNGLBINDATTRIBLOCATIONARBPROC _glBindAttribLocationARB = nullptr;
PFNGLGETACTIVEATTRIBARBPROC _glGetActiveAttribARB = nullptr;
PFNGLGETATTRIBLOCATIONARBPROC _glGetAttribLocationARB = nullptr;
// Entry i belongs to the fragment output i, as for glDrawBuffers.
PFNGLDRAWBUFFERSARBPROC _glDrawBuffersARB = nullptr;
// Takes two corners of four components each, the minimum first, as eight separate floats. Geometry
// that falls outside the promised box has no defined result.
PFNGLPRIMITIVEBOUNDINGBOXARBPROC _glPrimitiveBoundingBoxARB = nullptr;
// The handle is a 64-bit value. Once a texture has one, its parameters and the layout of its
// images can no longer be changed, so the texture must be set up fully before this call.
PFNGLGETTEXTUREHANDLEARBPROC _glGetTextureHandleARB = nullptr;
// Pairs the texture with a sampler object, so the same texture has a different handle for each
// sampler it is used with.
PFNGLGETTEXTURESAMPLERHANDLEARBPROC _glGetTextureSamplerHandleARB = nullptr;
// A handle must be resident before a shader reads through it. Making a handle resident that
// already is resident is an error, so the caller keeps track.
PFNGLMAKETEXTUREHANDLERESIDENTARBPROC _glMakeTextureHandleResidentARB = nullptr;
// To be called only when no pending work reads through the handle any more, and only for a handle
// that is resident.
PFNGLMAKETEXTUREHANDLENONRESIDENTARBPROC _glMakeTextureHandleNonResidentARB = nullptr;
// Names one level, and one layer or all layers, of a texture for image access, so one texture can
// give many image handles.
PFNGLGETIMAGEHANDLEARBPROC _glGetImageHandleARB = nullptr;
// Takes the access as well, read, write or both, which the texture form has no need of.
PFNGLMAKEIMAGEHANDLERESIDENTARBPROC _glMakeImageHandleResidentARB = nullptr;
PFNGLMAKEIMAGEHANDLENONRESIDENTARBPROC _glMakeImageHandleNonResidentARB = nullptr;
// Puts the 64-bit handle into a sampler or image uniform of the program in use, where the
// unbindless way sets a texture unit's number.
PFNGLUNIFORMHANDLEUI64ARBPROC _glUniformHandleui64ARB = nullptr;
PFNGLUNIFORMHANDLEUI64VARBPROC _glUniformHandleui64vARB = nullptr;
// Takes the program as its first argument, so the program does not have to be in use.
PFNGLPROGRAMUNIFORMHANDLEUI64ARBPROC _glProgramUniformHandleui64ARB = nullptr;
PFNGLPROGRAMUNIFORMHANDLEUI64VARBPROC _glProgramUniformHandleui64vARB = nullptr;
// Answers for the current context: residency is kept for each context apart, even where the handle
// itself is shared.
PFNGLISTEXTUREHANDLERESIDENTARBPROC _glIsTextureHandleResidentARB = nullptr;
PFNGLISIMAGEHANDLERESIDENTARBPROC _glIsImageHandleResidentARB = nullptr;
// Passes a handle as a 64-bit integer vertex attribute, so each vertex or instance can select its
// own texture without a conversion to float.
PFNGLVERTEXATTRIBL1UI64ARBPROC _glVertexAttribL1ui64ARB = nullptr;
PFNGLVERTEXATTRIBL1UI64VARBPROC _glVertexAttribL1ui64vARB = nullptr;
PFNGLGETVERTEXATTRIBLUI64VARBPROC _glGetVertexAttribLui64vARB = nullptr;
// Makes a GL sync object from an OpenCL event, so GL can wait for compute work. The flags argument
// has no defined bits and is 0.
PFNGLCREATESYNCFROMCLEVENTARBPROC _glCreateSyncFromCLeventARB = nullptr;
// Takes the group counts first and the group sizes after them. It works only with a compute shader
// that declares a variable group size; a shader with a fixed size is run through
// glDispatchCompute.
PFNGLDISPATCHCOMPUTEGROUPSIZEARBPROC _glDispatchComputeGroupSizeARB = nullptr;
// Controls clamping for a target such as reading or fragment colours. It matters with float
// framebuffers, as values outside 0 to 1 are otherwise cut.
PFNGLCLAMPCOLORARBPROC _glClampColorARB = nullptr;

// vendors
PFNGLEGLIMAGETARGETTEXSTORAGEEXTPROC _glEGLImageTargetTexStorageEXT = nullptr;
// Takes the texture's name where the call before it takes a target and works on the bound texture.
// Either way the storage then belongs to the EGL image and cannot be specified anew.
PFNGLEGLIMAGETARGETTEXTURESTORAGEEXTPROC _glEGLImageTargetTextureStorageEXT = nullptr;
// Attaches a whole buffer to one uniform location of a program. This is the earlier,
// single-uniform way and has nothing to do with the binding points of uniform blocks.
PFNGLUNIFORMBUFFEREXTPROC _glUniformBufferEXT = nullptr;
// The size tells how large the buffer for that uniform must be, and the offset query below tells
// where an element lies in it.
PFNGLGETUNIFORMBUFFERSIZEEXTPROC _glGetUniformBufferSizeEXT = nullptr;
PFNGLGETUNIFORMOFFSETEXTPROC _glGetUniformOffsetEXT = nullptr;
// These EXT blending calls came before the core ones and are looked up under their own names, so a
// driver may offer either set or both.
PFNGLBLENDCOLOREXTPROC _glBlendColorEXT = nullptr;
PFNGLBLENDEQUATIONSEPARATEEXTPROC _glBlendEquationSeparateEXT = nullptr;
// Takes the colour factors first, source then destination, and the alpha factors after them.
PFNGLBLENDFUNCSEPARATEEXTPROC _glBlendFuncSeparateEXT = nullptr;
PFNGLBLENDEQUATIONEXTPROC _glBlendEquationEXT = nullptr;
// The EXT colour table updates need a table that is already specified, as the core sub-table calls
// do.
PFNGLCOLORSUBTABLEEXTPROC _glColorSubTableEXT = nullptr;
PFNGLCOPYCOLORSUBTABLEEXTPROC _glCopyColorSubTableEXT = nullptr;
// Promises that the given range of the enabled arrays will not change until the unlock, which lets
// the driver keep transformed vertices. Locks do not nest: a second lock before the unlock is an
// error.
PFNGLLOCKARRAYSEXTPROC _glLockArraysEXT = nullptr;
// Has to follow a lock; after it the application may write to its arrays again.
PFNGLUNLOCKARRAYSEXTPROC _glUnlockArraysEXT = nullptr;
// These mirror the imaging subset's convolution calls under EXT names, with the same rule that
// single-valued parameters use the plain forms and vectors the v forms.
PFNGLCONVOLUTIONFILTER1DEXTPROC _glConvolutionFilter1DEXT = nullptr;
PFNGLCONVOLUTIONFILTER2DEXTPROC _glConvolutionFilter2DEXT = nullptr;
PFNGLCONVOLUTIONPARAMETERFEXTPROC _glConvolutionParameterfEXT = nullptr;
PFNGLCONVOLUTIONPARAMETERFVEXTPROC _glConvolutionParameterfvEXT = nullptr;
PFNGLCONVOLUTIONPARAMETERIEXTPROC _glConvolutionParameteriEXT = nullptr;
PFNGLCONVOLUTIONPARAMETERIVEXTPROC _glConvolutionParameterivEXT = nullptr;
PFNGLCOPYCONVOLUTIONFILTER1DEXTPROC _glCopyConvolutionFilter1DEXT = nullptr;
PFNGLCOPYCONVOLUTIONFILTER2DEXTPROC _glCopyConvolutionFilter2DEXT = nullptr;
// The separable filter has its own read-back call further down, as with the core pair.
PFNGLGETCONVOLUTIONFILTEREXTPROC _glGetConvolutionFilterEXT = nullptr;
PFNGLGETCONVOLUTIONPARAMETERFVEXTPROC _glGetConvolutionParameterfvEXT = nullptr;
PFNGLGETCONVOLUTIONPARAMETERIVEXTPROC _glGetConvolutionParameterivEXT = nullptr;
PFNGLGETSEPARABLEFILTEREXTPROC _glGetSeparableFilterEXT = nullptr;
PFNGLSEPARABLEFILTER2DEXTPROC _glSeparableFilter2DEXT = nullptr;
// Sets a current vector for each vertex in the manner of glNormal, with three components; signed
// integer types are normalised, so a byte of 127 is 1.0.
PFNGLTANGENT3BEXTPROC _glTangent3bEXT = nullptr;
PFNGLTANGENT3BVEXTPROC _glTangent3bvEXT = nullptr;
PFNGLTANGENT3DEXTPROC _glTangent3dEXT = nullptr;
PFNGLTANGENT3DVEXTPROC _glTangent3dvEXT = nullptr;
PFNGLTANGENT3FEXTPROC _glTangent3fEXT = nullptr;
PFNGLTANGENT3FVEXTPROC _glTangent3fvEXT = nullptr;
PFNGLTANGENT3IEXTPROC _glTangent3iEXT = nullptr;
PFNGLTANGENT3IVEXTPROC _glTangent3ivEXT = nullptr;
PFNGLTANGENT3SEXTPROC _glTangent3sEXT = nullptr;
PFNGLTANGENT3SVEXTPROC _glTangent3svEXT = nullptr;
// Kept as current state next to the tangent and the normal, none of which is worked out from the
// others.
PFNGLBINORMAL3BEXTPROC _glBinormal3bEXT = nullptr;
PFNGLBINORMAL3BVEXTPROC _glBinormal3bvEXT = nullptr;
PFNGLBINORMAL3DEXTPROC _glBinormal3dEXT = nullptr;
PFNGLBINORMAL3DVEXTPROC _glBinormal3dvEXT = nullptr;
PFNGLBINORMAL3FEXTPROC _glBinormal3fEXT = nullptr;
PFNGLBINORMAL3FVEXTPROC _glBinormal3fvEXT = nullptr;
PFNGLBINORMAL3IEXTPROC _glBinormal3iEXT = nullptr;
PFNGLBINORMAL3IVEXTPROC _glBinormal3ivEXT = nullptr;
PFNGLBINORMAL3SEXTPROC _glBinormal3sEXT = nullptr;
PFNGLBINORMAL3SVEXTPROC _glBinormal3svEXT = nullptr;
// The pointer arrays for tangents and binormals have no size argument, as the vectors always have
// three components: type, stride and pointer are all there is.
PFNGLTANGENTPOINTEREXTPROC _glTangentPointerEXT = nullptr;
PFNGLBINORMALPOINTEREXTPROC _glBinormalPointerEXT = nullptr;
// Copies from the framebuffer into a texture level; the forms with Sub in the name write into a
// level that already exists.
PFNGLCOPYTEXIMAGE1DEXTPROC _glCopyTexImage1DEXT = nullptr;
PFNGLCOPYTEXIMAGE2DEXTPROC _glCopyTexImage2DEXT = nullptr;
PFNGLCOPYTEXSUBIMAGE1DEXTPROC _glCopyTexSubImage1DEXT = nullptr;
PFNGLCOPYTEXSUBIMAGE2DEXTPROC _glCopyTexSubImage2DEXT = nullptr;
PFNGLCOPYTEXSUBIMAGE3DEXTPROC _glCopyTexSubImage3DEXT = nullptr;
// Gives the eye or object-space viewer position for culling by vertex normals. The vector has four
// components in both the double and the float form.
PFNGLCULLPARAMETERDVEXTPROC _glCullParameterdvEXT = nullptr;
PFNGLCULLPARAMETERFVEXTPROC _glCullParameterfvEXT = nullptr;
// The length argument may be 0, which means that the label ends with a null character. Labels are
// for debugging tools and have no effect on drawing.
PFNGLLABELOBJECTEXTPROC _glLabelObjectEXT = nullptr;
PFNGLGETOBJECTLABELEXTPROC _glGetObjectLabelEXT = nullptr;
// The marker text follows the same length rule, where 0 stands for a null-terminated string.
PFNGLINSERTEVENTMARKEREXTPROC _glInsertEventMarkerEXT = nullptr;
// Groups form a stack, so each push needs its pop, also on paths that leave a function early;
// otherwise a tool shows everything after it inside the open group.
PFNGLPUSHGROUPMARKEREXTPROC _glPushGroupMarkerEXT = nullptr;
PFNGLPOPGROUPMARKEREXTPROC _glPopGroupMarkerEXT = nullptr;
// Tests the depth already stored in the framebuffer, not the fragment's own, against the bounds.
// The minimum must not be above the maximum, or the call is an error.
PFNGLDEPTHBOUNDSEXTPROC _glDepthBoundsEXT = nullptr;
// The EXT matrix calls take the matrix stack as their first argument, so they leave the current
// matrix mode alone and code around them need not save and restore it.
PFNGLMATRIXLOADFEXTPROC _glMatrixLoadfEXT = nullptr;
PFNGLMATRIXLOADDEXTPROC _glMatrixLoaddEXT = nullptr;
PFNGLMATRIXMULTFEXTPROC _glMatrixMultfEXT = nullptr;
PFNGLMATRIXMULTDEXTPROC _glMatrixMultdEXT = nullptr;
// Resets the named stack's top matrix only; matrices that were pushed below it stay.
PFNGLMATRIXLOADIDENTITYEXTPROC _glMatrixLoadIdentityEXT = nullptr;
// The angle is in degrees, as for glRotate, and the rotation is multiplied onto the named matrix.
PFNGLMATRIXROTATEFEXTPROC _glMatrixRotatefEXT = nullptr;
PFNGLMATRIXROTATEDEXTPROC _glMatrixRotatedEXT = nullptr;
PFNGLMATRIXSCALEFEXTPROC _glMatrixScalefEXT = nullptr;
PFNGLMATRIXSCALEDEXTPROC _glMatrixScaledEXT = nullptr;
PFNGLMATRIXTRANSLATEFEXTPROC _glMatrixTranslatefEXT = nullptr;
PFNGLMATRIXTRANSLATEDEXTPROC _glMatrixTranslatedEXT = nullptr;
// Takes six doubles after the stack's name, in the order left, right, bottom, top, near, far, as
// glFrustum does.
PFNGLMATRIXFRUSTUMEXTPROC _glMatrixFrustumEXT = nullptr;
PFNGLMATRIXORTHOEXTPROC _glMatrixOrthoEXT = nullptr;
// Pops and pushes work on the stack that is named, so a push on one stack must be matched by a pop
// on the same one.
PFNGLMATRIXPOPEXTPROC _glMatrixPopEXT = nullptr;
PFNGLMATRIXPUSHEXTPROC _glMatrixPushEXT = nullptr;
// Puts the chosen groups of client state back to their initial values. The push form after it
// saves them first, so glPopClientAttrib can bring them back.
PFNGLCLIENTATTRIBDEFAULTEXTPROC _glClientAttribDefaultEXT = nullptr;
PFNGLPUSHCLIENTATTRIBDEFAULTEXTPROC _glPushClientAttribDefaultEXT = nullptr;
// The texture calls of this family name the texture object and also its target, so they do not
// touch the binding of the active unit. The target must agree with the one the texture was made
// with.
PFNGLTEXTUREPARAMETERFEXTPROC _glTextureParameterfEXT = nullptr;
PFNGLTEXTUREPARAMETERFVEXTPROC _glTextureParameterfvEXT = nullptr;
PFNGLTEXTUREPARAMETERIEXTPROC _glTextureParameteriEXT = nullptr;
PFNGLTEXTUREPARAMETERIVEXTPROC _glTextureParameterivEXT = nullptr;
// Takes the texture and then the target, after which come the arguments of glTexImage1D in their
// usual order.
PFNGLTEXTUREIMAGE1DEXTPROC _glTextureImage1DEXT = nullptr;
PFNGLTEXTUREIMAGE2DEXTPROC _glTextureImage2DEXT = nullptr;
PFNGLTEXTURESUBIMAGE1DEXTPROC _glTextureSubImage1DEXT = nullptr;
PFNGLTEXTURESUBIMAGE2DEXTPROC _glTextureSubImage2DEXT = nullptr;
// The source is still the current read framebuffer; only the destination texture is named
// directly.
PFNGLCOPYTEXTUREIMAGE1DEXTPROC _glCopyTextureImage1DEXT = nullptr;
PFNGLCOPYTEXTUREIMAGE2DEXTPROC _glCopyTextureImage2DEXT = nullptr;
PFNGLCOPYTEXTURESUBIMAGE1DEXTPROC _glCopyTextureSubImage1DEXT = nullptr;
PFNGLCOPYTEXTURESUBIMAGE2DEXTPROC _glCopyTextureSubImage2DEXT = nullptr;
// The destination is sized as for glGetTexImage: the level's size, format and type, with the pixel
// pack settings for the rows.
PFNGLGETTEXTUREIMAGEEXTPROC _glGetTextureImageEXT = nullptr;
PFNGLGETTEXTUREPARAMETERFVEXTPROC _glGetTextureParameterfvEXT = nullptr;
PFNGLGETTEXTUREPARAMETERIVEXTPROC _glGetTextureParameterivEXT = nullptr;
// Level parameters such as width and format are asked for with the level after the target; the
// plain parameter queries above have no level.
PFNGLGETTEXTURELEVELPARAMETERFVEXTPROC _glGetTextureLevelParameterfvEXT = nullptr;
PFNGLGETTEXTURELEVELPARAMETERIVEXTPROC _glGetTextureLevelParameterivEXT = nullptr;
PFNGLTEXTUREIMAGE3DEXTPROC _glTextureImage3DEXT = nullptr;
PFNGLTEXTURESUBIMAGE3DEXTPROC _glTextureSubImage3DEXT = nullptr;
PFNGLCOPYTEXTURESUBIMAGE3DEXTPROC _glCopyTextureSubImage3DEXT = nullptr;
// Binds to the named unit without changing the active texture, so the order in which units are set
// up does not matter. Units are given as GL_TEXTURE0 plus the number.
PFNGLBINDMULTITEXTUREEXTPROC _glBindMultiTextureEXT = nullptr;
// Sets a texture coordinate array for the named unit and leaves the client active texture alone.
PFNGLMULTITEXCOORDPOINTEREXTPROC _glMultiTexCoordPointerEXT = nullptr;
// The environment calls take unit, target and parameter name. The plain forms carry one value and
// the v forms vectors, such as the four-component environment colour.
PFNGLMULTITEXENVFEXTPROC _glMultiTexEnvfEXT = nullptr;
PFNGLMULTITEXENVFVEXTPROC _glMultiTexEnvfvEXT = nullptr;
PFNGLMULTITEXENVIEXTPROC _glMultiTexEnviEXT = nullptr;
PFNGLMULTITEXENVIVEXTPROC _glMultiTexEnvivEXT = nullptr;
// A generation mode is a single value, while a plane has four coefficients and needs a v form.
PFNGLMULTITEXGENDEXTPROC _glMultiTexGendEXT = nullptr;
PFNGLMULTITEXGENDVEXTPROC _glMultiTexGendvEXT = nullptr;
PFNGLMULTITEXGENFEXTPROC _glMultiTexGenfEXT = nullptr;
PFNGLMULTITEXGENFVEXTPROC _glMultiTexGenfvEXT = nullptr;
PFNGLMULTITEXGENIEXTPROC _glMultiTexGeniEXT = nullptr;
PFNGLMULTITEXGENIVEXTPROC _glMultiTexGenivEXT = nullptr;
// The queries name the unit as the setters do, so reading state back leaves the active texture as
// it was.
PFNGLGETMULTITEXENVFVEXTPROC _glGetMultiTexEnvfvEXT = nullptr;
PFNGLGETMULTITEXENVIVEXTPROC _glGetMultiTexEnvivEXT = nullptr;
PFNGLGETMULTITEXGENDVEXTPROC _glGetMultiTexGendvEXT = nullptr;
PFNGLGETMULTITEXGENFVEXTPROC _glGetMultiTexGenfvEXT = nullptr;
PFNGLGETMULTITEXGENIVEXTPROC _glGetMultiTexGenivEXT = nullptr;
// Changes the texture bound to that unit, so the setting stays with the texture object and moves
// with it to other units.
PFNGLMULTITEXPARAMETERIEXTPROC _glMultiTexParameteriEXT = nullptr;
PFNGLMULTITEXPARAMETERIVEXTPROC _glMultiTexParameterivEXT = nullptr;
PFNGLMULTITEXPARAMETERFEXTPROC _glMultiTexParameterfEXT = nullptr;
PFNGLMULTITEXPARAMETERFVEXTPROC _glMultiTexParameterfvEXT = nullptr;
// Works on whichever texture is bound to the named unit; where nothing is bound, that is the
// default texture of the target.
PFNGLMULTITEXIMAGE1DEXTPROC _glMultiTexImage1DEXT = nullptr;
PFNGLMULTITEXIMAGE2DEXTPROC _glMultiTexImage2DEXT = nullptr;
PFNGLMULTITEXSUBIMAGE1DEXTPROC _glMultiTexSubImage1DEXT = nullptr;
PFNGLMULTITEXSUBIMAGE2DEXTPROC _glMultiTexSubImage2DEXT = nullptr;
// Reads from the framebuffer and writes to the texture of the named unit.
PFNGLCOPYMULTITEXIMAGE1DEXTPROC _glCopyMultiTexImage1DEXT = nullptr;
PFNGLCOPYMULTITEXIMAGE2DEXTPROC _glCopyMultiTexImage2DEXT = nullptr;
PFNGLCOPYMULTITEXSUBIMAGE1DEXTPROC _glCopyMultiTexSubImage1DEXT = nullptr;
PFNGLCOPYMULTITEXSUBIMAGE2DEXTPROC _glCopyMultiTexSubImage2DEXT = nullptr;
PFNGLGETMULTITEXIMAGEEXTPROC _glGetMultiTexImageEXT = nullptr;
PFNGLGETMULTITEXPARAMETERFVEXTPROC _glGetMultiTexParameterfvEXT = nullptr;
PFNGLGETMULTITEXPARAMETERIVEXTPROC _glGetMultiTexParameterivEXT = nullptr;
// Takes a level besides the target, like the texture form above.
PFNGLGETMULTITEXLEVELPARAMETERFVEXTPROC _glGetMultiTexLevelParameterfvEXT = nullptr;
PFNGLGETMULTITEXLEVELPARAMETERIVEXTPROC _glGetMultiTexLevelParameterivEXT = nullptr;
PFNGLMULTITEXIMAGE3DEXTPROC _glMultiTexImage3DEXT = nullptr;
PFNGLMULTITEXSUBIMAGE3DEXTPROC _glMultiTexSubImage3DEXT = nullptr;
PFNGLCOPYMULTITEXSUBIMAGE3DEXTPROC _glCopyMultiTexSubImage3DEXT = nullptr;
// The index is the number of the texture coordinate set, counted from 0, and not an enumerant such
// as GL_TEXTURE0.
PFNGLENABLECLIENTSTATEINDEXEDEXTPROC _glEnableClientStateIndexedEXT = nullptr;
PFNGLDISABLECLIENTSTATEINDEXEDEXTPROC _glDisableClientStateIndexedEXT = nullptr;
// Indexed queries read one element of state that exists once for each unit or buffer, such as the
// matrix of a texture coordinate set.
PFNGLGETFLOATINDEXEDVEXTPROC _glGetFloatIndexedvEXT = nullptr;
PFNGLGETDOUBLEINDEXEDVEXTPROC _glGetDoubleIndexedvEXT = nullptr;
PFNGLGETPOINTERINDEXEDVEXTPROC _glGetPointerIndexedvEXT = nullptr;
// Switches a capability for one index only, for example blending for draw buffer 1, where glEnable
// would set it for all of them.
PFNGLENABLEINDEXEDEXTPROC _glEnableIndexedEXT = nullptr;
PFNGLDISABLEINDEXEDEXTPROC _glDisableIndexedEXT = nullptr;
PFNGLISENABLEDINDEXEDEXTPROC _glIsEnabledIndexedEXT = nullptr;
PFNGLGETINTEGERINDEXEDVEXTPROC _glGetIntegerIndexedvEXT = nullptr;
PFNGLGETBOOLEANINDEXEDVEXTPROC _glGetBooleanIndexedvEXT = nullptr;
// Compressed uploads need the exact size in bytes here as well, which comes before the data
// pointer.
PFNGLCOMPRESSEDTEXTUREIMAGE3DEXTPROC _glCompressedTextureImage3DEXT = nullptr;
PFNGLCOMPRESSEDTEXTUREIMAGE2DEXTPROC _glCompressedTextureImage2DEXT = nullptr;
PFNGLCOMPRESSEDTEXTUREIMAGE1DEXTPROC _glCompressedTextureImage1DEXT = nullptr;
PFNGLCOMPRESSEDTEXTURESUBIMAGE3DEXTPROC _glCompressedTextureSubImage3DEXT = nullptr;
PFNGLCOMPRESSEDTEXTURESUBIMAGE2DEXTPROC _glCompressedTextureSubImage2DEXT = nullptr;
PFNGLCOMPRESSEDTEXTURESUBIMAGE1DEXTPROC _glCompressedTextureSubImage1DEXT = nullptr;
PFNGLGETCOMPRESSEDTEXTUREIMAGEEXTPROC _glGetCompressedTextureImageEXT = nullptr;
// The same calls addressed by texture unit, so the texture is the one bound to that unit.
PFNGLCOMPRESSEDMULTITEXIMAGE3DEXTPROC _glCompressedMultiTexImage3DEXT = nullptr;
PFNGLCOMPRESSEDMULTITEXIMAGE2DEXTPROC _glCompressedMultiTexImage2DEXT = nullptr;
PFNGLCOMPRESSEDMULTITEXIMAGE1DEXTPROC _glCompressedMultiTexImage1DEXT = nullptr;
PFNGLCOMPRESSEDMULTITEXSUBIMAGE3DEXTPROC _glCompressedMultiTexSubImage3DEXT = nullptr;
PFNGLCOMPRESSEDMULTITEXSUBIMAGE2DEXTPROC _glCompressedMultiTexSubImage2DEXT = nullptr;
PFNGLCOMPRESSEDMULTITEXSUBIMAGE1DEXTPROC _glCompressedMultiTexSubImage1DEXT = nullptr;
PFNGLGETCOMPRESSEDMULTITEXIMAGEEXTPROC _glGetCompressedMultiTexImageEXT = nullptr;
// Takes row-major matrices for the named stack.
PFNGLMATRIXLOADTRANSPOSEFEXTPROC _glMatrixLoadTransposefEXT = nullptr;
PFNGLMATRIXLOADTRANSPOSEDEXTPROC _glMatrixLoadTransposedEXT = nullptr;
PFNGLMATRIXMULTTRANSPOSEFEXTPROC _glMatrixMultTransposefEXT = nullptr;
PFNGLMATRIXMULTTRANSPOSEDEXTPROC _glMatrixMultTransposedEXT = nullptr;
// Names the buffer in place of a binding target, so the bound buffers, and with them the meaning
// of pointer arguments, stay as they are.
PFNGLNAMEDBUFFERDATAEXTPROC _glNamedBufferDataEXT = nullptr;
PFNGLNAMEDBUFFERSUBDATAEXTPROC _glNamedBufferSubDataEXT = nullptr;
// The mapping belongs to the buffer and not to a binding, so it is ended with the unmap call for
// the same buffer name.
PFNGLMAPNAMEDBUFFEREXTPROC _glMapNamedBufferEXT = nullptr;
PFNGLUNMAPNAMEDBUFFEREXTPROC _glUnmapNamedBufferEXT = nullptr;
PFNGLGETNAMEDBUFFERPARAMETERIVEXTPROC _glGetNamedBufferParameterivEXT = nullptr;
PFNGLGETNAMEDBUFFERPOINTERVEXTPROC _glGetNamedBufferPointervEXT = nullptr;
PFNGLGETNAMEDBUFFERSUBDATAEXTPROC _glGetNamedBufferSubDataEXT = nullptr;
// The program is the first argument, so its uniforms can be set while another program is in use.
// The location must come from that same program.
PFNGLPROGRAMUNIFORM1FEXTPROC _glProgramUniform1fEXT = nullptr;
PFNGLPROGRAMUNIFORM2FEXTPROC _glProgramUniform2fEXT = nullptr;
PFNGLPROGRAMUNIFORM3FEXTPROC _glProgramUniform3fEXT = nullptr;
PFNGLPROGRAMUNIFORM4FEXTPROC _glProgramUniform4fEXT = nullptr;
PFNGLPROGRAMUNIFORM1IEXTPROC _glProgramUniform1iEXT = nullptr;
PFNGLPROGRAMUNIFORM2IEXTPROC _glProgramUniform2iEXT = nullptr;
PFNGLPROGRAMUNIFORM3IEXTPROC _glProgramUniform3iEXT = nullptr;
PFNGLPROGRAMUNIFORM4IEXTPROC _glProgramUniform4iEXT = nullptr;
// The count follows the location and is in vectors, as for the plain uniforms: the 3fv form with a
// count of 2 reads 6 floats.
PFNGLPROGRAMUNIFORM1FVEXTPROC _glProgramUniform1fvEXT = nullptr;
PFNGLPROGRAMUNIFORM2FVEXTPROC _glProgramUniform2fvEXT = nullptr;
PFNGLPROGRAMUNIFORM3FVEXTPROC _glProgramUniform3fvEXT = nullptr;
PFNGLPROGRAMUNIFORM4FVEXTPROC _glProgramUniform4fvEXT = nullptr;
PFNGLPROGRAMUNIFORM1IVEXTPROC _glProgramUniform1ivEXT = nullptr;
PFNGLPROGRAMUNIFORM2IVEXTPROC _glProgramUniform2ivEXT = nullptr;
PFNGLPROGRAMUNIFORM3IVEXTPROC _glProgramUniform3ivEXT = nullptr;
PFNGLPROGRAMUNIFORM4IVEXTPROC _glProgramUniform4ivEXT = nullptr;
// Takes count and transpose flag between the location and the pointer, in the same order as
// glUniformMatrix2fv.
PFNGLPROGRAMUNIFORMMATRIX2FVEXTPROC _glProgramUniformMatrix2fvEXT = nullptr;
PFNGLPROGRAMUNIFORMMATRIX3FVEXTPROC _glProgramUniformMatrix3fvEXT = nullptr;
PFNGLPROGRAMUNIFORMMATRIX4FVEXTPROC _glProgramUniformMatrix4fvEXT = nullptr;
PFNGLALPHATOCOVERAGEDITHERCONTROLNVPROC _glAlphaToCoverageDitherControlNV = nullptr;
// The commands in the indirect buffer carry GPU addresses of the vertex buffers, so each command
// is larger than the ordinary indirect one, and its size depends on how many vertex buffers are
// used.
PFNGLMULTIDRAWARRAYSINDIRECTBINDLESSNVPROC _glMultiDrawArraysIndirectBindlessNV = nullptr;
PFNGLMULTIDRAWELEMENTSINDIRECTBINDLESSNVPROC _glMultiDrawElementsIndirectBindlessNV = nullptr;
// The Count forms take the number of draws from a buffer and also a maximum, so the GPU can decide
// the number without a read-back to the CPU.
PFNGLMULTIDRAWARRAYSINDIRECTBINDLESSCOUNTNVPROC _glMultiDrawArraysIndirectBindlessCountNV = nullptr;
PFNGLMULTIDRAWELEMENTSINDIRECTBINDLESSCOUNTNVPROC _glMultiDrawElementsIndirectBindlessCountNV = nullptr;
// The bindless calls exist under ARB names as well. The rules are alike, residency before use
// above all, and it is clearest to take a handle and make it resident through one set of names.
PFNGLGETTEXTUREHANDLENVPROC _glGetTextureHandleNV = nullptr;
PFNGLGETTEXTURESAMPLERHANDLENVPROC _glGetTextureSamplerHandleNV = nullptr;
PFNGLMAKETEXTUREHANDLERESIDENTNVPROC _glMakeTextureHandleResidentNV = nullptr;
PFNGLMAKETEXTUREHANDLENONRESIDENTNVPROC _glMakeTextureHandleNonResidentNV = nullptr;
PFNGLGETIMAGEHANDLENVPROC _glGetImageHandleNV = nullptr;
PFNGLMAKEIMAGEHANDLERESIDENTNVPROC _glMakeImageHandleResidentNV = nullptr;
PFNGLMAKEIMAGEHANDLENONRESIDENTNVPROC _glMakeImageHandleNonResidentNV = nullptr;
// Sets a handle on the program in use; the forms with Program in the name take the program
// instead.
PFNGLUNIFORMHANDLEUI64NVPROC _glUniformHandleui64NV = nullptr;
PFNGLUNIFORMHANDLEUI64VNVPROC _glUniformHandleui64vNV = nullptr;
PFNGLPROGRAMUNIFORMHANDLEUI64NVPROC _glProgramUniformHandleui64NV = nullptr;
PFNGLPROGRAMUNIFORMHANDLEUI64VNVPROC _glProgramUniformHandleui64vNV = nullptr;
PFNGLISTEXTUREHANDLERESIDENTNVPROC _glIsTextureHandleResidentNV = nullptr;
PFNGLISIMAGEHANDLERESIDENTNVPROC _glIsImageHandleResidentNV = nullptr;
// Sets parameters of the advanced blend equations, and has no effect on the ordinary ones.
PFNGLBLENDPARAMETERINVPROC _glBlendParameteriNV = nullptr;
// Needed between draws that overlap when an advanced blend equation is in use without coherent
// blending, as a fragment could otherwise read a colour that is not up to date.
PFNGLBLENDBARRIERNVPROC _glBlendBarrierNV = nullptr;
// Adds a share of x and y to w for the viewport with the given index, so both coefficients at 0
// leave the position unchanged.
PFNGLVIEWPORTPOSITIONWSCALENVPROC _glViewportPositionWScaleNV = nullptr;
// State objects hold a captured copy of GL state. They are created empty and filled by
// glStateCaptureNV, so a later change of the GL state does not reach them.
PFNGLCREATESTATESNVPROC _glCreateStatesNV = nullptr;
PFNGLDELETESTATESNVPROC _glDeleteStatesNV = nullptr;
PFNGLISSTATENVPROC _glIsStateNV = nullptr;
// Captures what is current at the call for a primitive mode, so all state has to be set up before
// it.
PFNGLSTATECAPTURENVPROC _glStateCaptureNV = nullptr;
// The header of a token is not a fixed number; it is asked for here with the token's kind and size
// and written in front of each token in the command buffer.
PFNGLGETCOMMANDHEADERNVPROC _glGetCommandHeaderNV = nullptr;
PFNGLGETSTAGEINDEXNVPROC _glGetStageIndexNV = nullptr;
// Reads tokens from a buffer by offsets and sizes; the Address form takes GPU addresses in place
// of offsets into one buffer.
PFNGLDRAWCOMMANDSNVPROC _glDrawCommandsNV = nullptr;
PFNGLDRAWCOMMANDSADDRESSNVPROC _glDrawCommandsAddressNV = nullptr;
// Takes a state object for each range of tokens, so one call can go through many state changes.
// The arrays must all have as many entries as the count says.
PFNGLDRAWCOMMANDSSTATESNVPROC _glDrawCommandsStatesNV = nullptr;
PFNGLDRAWCOMMANDSSTATESADDRESSNVPROC _glDrawCommandsStatesAddressNV = nullptr;
PFNGLCREATECOMMANDLISTSNVPROC _glCreateCommandListsNV = nullptr;
PFNGLDELETECOMMANDLISTSNVPROC _glDeleteCommandListsNV = nullptr;
PFNGLISCOMMANDLISTNVPROC _glIsCommandListNV = nullptr;
// Adds commands to a list from client memory; a list has to be compiled before it can be called.
PFNGLLISTDRAWCOMMANDSSTATESCLIENTNVPROC _glListDrawCommandsStatesClientNV = nullptr;
PFNGLCOMMANDLISTSEGMENTSNVPROC _glCommandListSegmentsNV = nullptr;
// Closes the list: after this it can be called, and no more commands can be added to it.
PFNGLCOMPILECOMMANDLISTNVPROC _glCompileCommandListNV = nullptr;
PFNGLCALLCOMMANDLISTNVPROC _glCallCommandListNV = nullptr;
// Drawing between begin and end is dropped when the query counted no samples. The mode says
// whether the GPU waits for the query or draws when the result is not there yet.
PFNGLBEGINCONDITIONALRENDERNVPROC _glBeginConditionalRenderNV = nullptr;
PFNGLENDCONDITIONALRENDERNVPROC _glEndConditionalRenderNV = nullptr;
// The two arguments are numbers of extra bits for x and y and not offsets in pixels.
PFNGLSUBPIXELPRECISIONBIASNVPROC _glSubpixelPrecisionBiasNV = nullptr;
PFNGLCONSERVATIVERASTERPARAMETERFNVPROC _glConservativeRasterParameterfNV = nullptr;
PFNGLCONSERVATIVERASTERPARAMETERINVPROC _glConservativeRasterParameteriNV = nullptr;
// Copies texels between images without going through a framebuffer. The data is copied as it is,
// with no conversion, so the formats must be compatible.
PFNGLCOPYIMAGESUBDATANVPROC _glCopyImageSubDataNV = nullptr;
// The double forms do not clamp to 0 to 1, which is what makes a wider range possible with a
// floating-point depth buffer; glDepthRange and glClearDepth do clamp.
PFNGLDEPTHRANGEDNVPROC _glDepthRangedNV = nullptr;
PFNGLCLEARDEPTHDNVPROC _glClearDepthdNV = nullptr;
PFNGLDEPTHBOUNDSDNVPROC _glDepthBoundsdNV = nullptr;
// Draws a window-aligned rectangle from a texture without a vertex array or vertex shader, so
// coordinates are in window space.
PFNGLDRAWTEXTURENVPROC _glDrawTextureNV = nullptr;
// Takes a Vulkan image handle as a 64-bit number, so it has to stay alive on the Vulkan side until
// the GL has finished with it.
PFNGLDRAWVKIMAGENVPROC _glDrawVkImageNV = nullptr;
// Returns a Vulkan function by name and so is a lookup of its own. What it gives back has a Vulkan
// signature and needs a cast to that type.
PFNGLGETVKPROCADDRNVPROC _glGetVkProcAddrNV = nullptr;
// Makes later GL work wait for the semaphore. Together with the signal below it orders work
// between the two APIs, which does not happen by itself.
PFNGLWAITVKSEMAPHORENVPROC _glWaitVkSemaphoreNV = nullptr;
PFNGLSIGNALVKSEMAPHORENVPROC _glSignalVkSemaphoreNV = nullptr;
PFNGLSIGNALVKFENCENVPROC _glSignalVkFenceNV = nullptr;
// The evaluator calls describe patches by target and index. Control points are given with strides
// and orders for both directions, so a wrong stride reads outside the caller's array.
PFNGLMAPCONTROLPOINTSNVPROC _glMapControlPointsNV = nullptr;
PFNGLMAPPARAMETERIVNVPROC _glMapParameterivNV = nullptr;
PFNGLMAPPARAMETERFVNVPROC _glMapParameterfvNV = nullptr;
PFNGLGETMAPCONTROLPOINTSNVPROC _glGetMapControlPointsNV = nullptr;
PFNGLGETMAPPARAMETERIVNVPROC _glGetMapParameterivNV = nullptr;
PFNGLGETMAPPARAMETERFVNVPROC _glGetMapParameterfvNV = nullptr;
PFNGLGETMAPATTRIBPARAMETERIVNVPROC _glGetMapAttribParameterivNV = nullptr;
PFNGLGETMAPATTRIBPARAMETERFVNVPROC _glGetMapAttribParameterfvNV = nullptr;
// Evaluates all enabled maps together, so the control points of each enabled attribute have to be
// in place before.
PFNGLEVALMAPSNVPROC _glEvalMapsNV = nullptr;
// Gives the position of one sample inside the pixel, as two floats from 0 to 1.
PFNGLGETMULTISAMPLEFVNVPROC _glGetMultisamplefvNV = nullptr;
// The index chooses a 32-bit word of the mask: sample 5 is bit 5 of word 0, and sample 33 would be
// bit 1 of word 1.
PFNGLSAMPLEMASKINDEXEDNVPROC _glSampleMaskIndexedNV = nullptr;
// Makes a renderbuffer's samples readable through a texture target without a copy, so rendering
// into it while reading it has no defined result.
PFNGLTEXRENDERBUFFERNVPROC _glTexRenderbufferNV = nullptr;
// A fence marks a place in the command stream. Deleting one that has not been reached yet loses
// the means to wait for that place.
PFNGLDELETEFENCESNVPROC _glDeleteFencesNV = nullptr;
PFNGLGENFENCESNVPROC _glGenFencesNV = nullptr;
// A generated name counts as a fence only after it has been set once, so this gives false before
// glSetFenceNV.
PFNGLISFENCENVPROC _glIsFenceNV = nullptr;
// Returns at once and says whether the commands before the fence are done; glFinishFenceNV waits
// until they are.
PFNGLTESTFENCENVPROC _glTestFenceNV = nullptr;
PFNGLGETFENCEIVNVPROC _glGetFenceivNV = nullptr;
PFNGLFINISHFENCENVPROC _glFinishFenceNV = nullptr;
// Puts the fence after all commands issued so far, so it has to be called after the work that is
// to be waited for. The condition argument is the all-completed one.
PFNGLSETFENCENVPROC _glSetFenceNV = nullptr;
// Sends a fragment's coverage to a colour output, in place of the colour the shader wrote to that
// output.
PFNGLFRAGMENTCOVERAGECOLORNVPROC _glFragmentCoverageColorNV = nullptr;
// Parameters are named by text with an explicit length, so the name does not have to end with a
// null character and the length must not count one.
PFNGLPROGRAMNAMEDPARAMETER4FNVPROC _glProgramNamedParameter4fNV = nullptr;
PFNGLPROGRAMNAMEDPARAMETER4FVNVPROC _glProgramNamedParameter4fvNV = nullptr;
PFNGLPROGRAMNAMEDPARAMETER4DNVPROC _glProgramNamedParameter4dNV = nullptr;
PFNGLPROGRAMNAMEDPARAMETER4DVNVPROC _glProgramNamedParameter4dvNV = nullptr;
// Writes all four components, in the float or the double form.
PFNGLGETPROGRAMNAMEDPARAMETERFVNVPROC _glGetProgramNamedParameterfvNV = nullptr;
PFNGLGETPROGRAMNAMEDPARAMETERDVNVPROC _glGetProgramNamedParameterdvNV = nullptr;
// The table maps coverage to a colour factor and is used only when coverage modulation and its
// table are both turned on.
PFNGLCOVERAGEMODULATIONTABLENVPROC _glCoverageModulationTableNV = nullptr;
PFNGLGETCOVERAGEMODULATIONTABLENVPROC _glGetCoverageModulationTableNV = nullptr;
// Chooses which components the coverage scales, such as colour, alpha or both.
PFNGLCOVERAGEMODULATIONNVPROC _glCoverageModulationNV = nullptr;
// Takes two sample counts, coverage first and colour after it. There can be more coverage samples
// than colour samples, for example 16 and 8, and not the reverse.
PFNGLRENDERBUFFERSTORAGEMULTISAMPLECOVERAGENVPROC _glRenderbufferStorageMultisampleCoverageNV = nullptr;
// Sets the largest number of vertices a geometry program may emit. It has to be set before the
// program can be used.
PFNGLPROGRAMVERTEXLIMITNVPROC _glProgramVertexLimitNV = nullptr;
// The mask picks the GPUs that carry out the following commands, one bit for each: 1 for the
// first, 2 for the second and 3 for both. It stays in force until it is set again.
PFNGLRENDERGPUMASKNVPROC _glRenderGpuMaskNV = nullptr;
// Writes to the buffer's copy on the GPUs named in the mask, so the copies can hold different data
// from then on.
PFNGLMULTICASTBUFFERSUBDATANVPROC _glMulticastBufferSubDataNV = nullptr;
// Source and destination GPU are given apart: the reader is one GPU and the writers are a mask.
PFNGLMULTICASTCOPYBUFFERSUBDATANVPROC _glMulticastCopyBufferSubDataNV = nullptr;
PFNGLMULTICASTCOPYIMAGESUBDATANVPROC _glMulticastCopyImageSubDataNV = nullptr;
PFNGLMULTICASTBLITFRAMEBUFFERNVPROC _glMulticastBlitFramebufferNV = nullptr;
PFNGLMULTICASTFRAMEBUFFERSAMPLELOCATIONSFVNVPROC _glMulticastFramebufferSampleLocationsfvNV = nullptr;
// Orders work between GPUs, which otherwise run their copies of the command stream independently.
PFNGLMULTICASTBARRIERNVPROC _glMulticastBarrierNV = nullptr;
// Makes the GPUs in the wait mask wait for one signalling GPU, which is narrower than the barrier
// that holds up all of them.
PFNGLMULTICASTWAITSYNCNVPROC _glMulticastWaitSyncNV = nullptr;
// Asks for the query's result on one GPU, as each has its own count.
PFNGLMULTICASTGETQUERYOBJECTIVNVPROC _glMulticastGetQueryObjectivNV = nullptr;
PFNGLMULTICASTGETQUERYOBJECTUIVNVPROC _glMulticastGetQueryObjectuivNV = nullptr;
PFNGLMULTICASTGETQUERYOBJECTI64VNVPROC _glMulticastGetQueryObjecti64vNV = nullptr;
PFNGLMULTICASTGETQUERYOBJECTUI64VNVPROC _glMulticastGetQueryObjectui64vNV = nullptr;
// Integer parameters keep their value without conversion to float. The float program parameters
// hold whole numbers exactly only up to 16777216.
PFNGLPROGRAMLOCALPARAMETERI4INVPROC _glProgramLocalParameterI4iNV = nullptr;
PFNGLPROGRAMLOCALPARAMETERI4IVNVPROC _glProgramLocalParameterI4ivNV = nullptr;
// The plural names take a first index and a count and read four integers for each parameter, so a
// count of 3 reads 12.
PFNGLPROGRAMLOCALPARAMETERSI4IVNVPROC _glProgramLocalParametersI4ivNV = nullptr;
PFNGLPROGRAMLOCALPARAMETERI4UINVPROC _glProgramLocalParameterI4uiNV = nullptr;
PFNGLPROGRAMLOCALPARAMETERI4UIVNVPROC _glProgramLocalParameterI4uivNV = nullptr;
PFNGLPROGRAMLOCALPARAMETERSI4UIVNVPROC _glProgramLocalParametersI4uivNV = nullptr;
// Environment parameters are shared by all programs of a target, while the local ones above belong
// to the program that is bound.
PFNGLPROGRAMENVPARAMETERI4INVPROC _glProgramEnvParameterI4iNV = nullptr;
PFNGLPROGRAMENVPARAMETERI4IVNVPROC _glProgramEnvParameterI4ivNV = nullptr;
PFNGLPROGRAMENVPARAMETERSI4IVNVPROC _glProgramEnvParametersI4ivNV = nullptr;
PFNGLPROGRAMENVPARAMETERI4UINVPROC _glProgramEnvParameterI4uiNV = nullptr;
PFNGLPROGRAMENVPARAMETERI4UIVNVPROC _glProgramEnvParameterI4uivNV = nullptr;
PFNGLPROGRAMENVPARAMETERSI4UIVNVPROC _glProgramEnvParametersI4uivNV = nullptr;
PFNGLGETPROGRAMLOCALPARAMETERIIVNVPROC _glGetProgramLocalParameterIivNV = nullptr;
PFNGLGETPROGRAMLOCALPARAMETERIUIVNVPROC _glGetProgramLocalParameterIuivNV = nullptr;
PFNGLGETPROGRAMENVPARAMETERIIVNVPROC _glGetProgramEnvParameterIivNV = nullptr;
PFNGLGETPROGRAMENVPARAMETERIUIVNVPROC _glGetProgramEnvParameterIuivNV = nullptr;
// Sets which subroutine each call site uses, for the program that is bound to the target. All
// sites are given in one array, whose length has to match.
PFNGLPROGRAMSUBROUTINEPARAMETERSUIVNVPROC _glProgramSubroutineParametersuivNV = nullptr;
PFNGLGETPROGRAMSUBROUTINEPARAMETERUIVNVPROC _glGetProgramSubroutineParameteruivNV = nullptr;
// The h forms take 16-bit half floats, passed as raw bits in an unsigned integer type. The bits of
// 1.0 are 0x3C00, so passing the number 1 compiles but gives a value very close to 0.
PFNGLVERTEX2HNVPROC _glVertex2hNV = nullptr;
PFNGLVERTEX2HVNVPROC _glVertex2hvNV = nullptr;
PFNGLVERTEX3HNVPROC _glVertex3hNV = nullptr;
PFNGLVERTEX3HVNVPROC _glVertex3hvNV = nullptr;
PFNGLVERTEX4HNVPROC _glVertex4hNV = nullptr;
PFNGLVERTEX4HVNVPROC _glVertex4hvNV = nullptr;
// Normals are taken as they are, without normalisation, unless the GL is told to rescale them.
PFNGLNORMAL3HNVPROC _glNormal3hNV = nullptr;
PFNGLNORMAL3HVNVPROC _glNormal3hvNV = nullptr;
// Half-float colours are real numbers and not scaled integers, so full intensity is the bit
// pattern of 1.0 and not the largest value of the type.
PFNGLCOLOR3HNVPROC _glColor3hNV = nullptr;
PFNGLCOLOR3HVNVPROC _glColor3hvNV = nullptr;
PFNGLCOLOR4HNVPROC _glColor4hNV = nullptr;
PFNGLCOLOR4HVNVPROC _glColor4hvNV = nullptr;
PFNGLTEXCOORD1HNVPROC _glTexCoord1hNV = nullptr;
PFNGLTEXCOORD1HVNVPROC _glTexCoord1hvNV = nullptr;
PFNGLTEXCOORD2HNVPROC _glTexCoord2hNV = nullptr;
PFNGLTEXCOORD2HVNVPROC _glTexCoord2hvNV = nullptr;
PFNGLTEXCOORD3HNVPROC _glTexCoord3hNV = nullptr;
PFNGLTEXCOORD3HVNVPROC _glTexCoord3hvNV = nullptr;
PFNGLTEXCOORD4HNVPROC _glTexCoord4hNV = nullptr;
PFNGLTEXCOORD4HVNVPROC _glTexCoord4hvNV = nullptr;
// The texture unit comes first and is an ordinary enumerant; only the coordinates after it are
// half floats.
PFNGLMULTITEXCOORD1HNVPROC _glMultiTexCoord1hNV = nullptr;
PFNGLMULTITEXCOORD1HVNVPROC _glMultiTexCoord1hvNV = nullptr;
PFNGLMULTITEXCOORD2HNVPROC _glMultiTexCoord2hNV = nullptr;
PFNGLMULTITEXCOORD2HVNVPROC _glMultiTexCoord2hvNV = nullptr;
PFNGLMULTITEXCOORD3HNVPROC _glMultiTexCoord3hNV = nullptr;
PFNGLMULTITEXCOORD3HVNVPROC _glMultiTexCoord3hvNV = nullptr;
PFNGLMULTITEXCOORD4HNVPROC _glMultiTexCoord4hNV = nullptr;
PFNGLMULTITEXCOORD4HVNVPROC _glMultiTexCoord4hvNV = nullptr;
// A half float has 11 significant bits, so whole fog distances are exact only up to 2048.
PFNGLFOGCOORDHNVPROC _glFogCoordhNV = nullptr;
PFNGLFOGCOORDHVNVPROC _glFogCoordhvNV = nullptr;
PFNGLSECONDARYCOLOR3HNVPROC _glSecondaryColor3hNV = nullptr;
PFNGLSECONDARYCOLOR3HVNVPROC _glSecondaryColor3hvNV = nullptr;
PFNGLVERTEXWEIGHTHNVPROC _glVertexWeighthNV = nullptr;
PFNGLVERTEXWEIGHTHVNVPROC _glVertexWeighthvNV = nullptr;
// Attribute forms with missing components fill them with 0, 0 and 1, as the float forms do.
PFNGLVERTEXATTRIB1HNVPROC _glVertexAttrib1hNV = nullptr;
PFNGLVERTEXATTRIB1HVNVPROC _glVertexAttrib1hvNV = nullptr;
PFNGLVERTEXATTRIB2HNVPROC _glVertexAttrib2hNV = nullptr;
PFNGLVERTEXATTRIB2HVNVPROC _glVertexAttrib2hvNV = nullptr;
PFNGLVERTEXATTRIB3HNVPROC _glVertexAttrib3hNV = nullptr;
PFNGLVERTEXATTRIB3HVNVPROC _glVertexAttrib3hvNV = nullptr;
PFNGLVERTEXATTRIB4HNVPROC _glVertexAttrib4hNV = nullptr;
PFNGLVERTEXATTRIB4HVNVPROC _glVertexAttrib4hvNV = nullptr;
// The plural forms set several consecutive attributes: first index, number of attributes, then the
// values. glVertexAttribs3hvNV with a number of 2 reads 6 half floats.
PFNGLVERTEXATTRIBS1HVNVPROC _glVertexAttribs1hvNV = nullptr;
PFNGLVERTEXATTRIBS2HVNVPROC _glVertexAttribs2hvNV = nullptr;
PFNGLVERTEXATTRIBS3HVNVPROC _glVertexAttribs3hvNV = nullptr;
PFNGLVERTEXATTRIBS4HVNVPROC _glVertexAttribs4hvNV = nullptr;
// Asks about one internal format at one sample count, so the sample count has to be one that the
// format supports.
PFNGLGETINTERNALFORMATSAMPLEIVNVPROC _glGetInternalformatSampleivNV = nullptr;
// Lists resources that have lost their memory after an attached memory object was detached. The
// count has to be asked for first so that the array can be sized.
PFNGLGETMEMORYOBJECTDETACHEDRESOURCESUIVNVPROC _glGetMemoryObjectDetachedResourcesuivNV = nullptr;
PFNGLRESETMEMORYOBJECTPARAMETERNVPROC _glResetMemoryObjectParameterNV = nullptr;
// Gives a texture memory from a memory object at an offset, in place of memory that the driver
// allocates. The offset has to keep to the alignment the texture asks for.
PFNGLTEXATTACHMEMORYNVPROC _glTexAttachMemoryNV = nullptr;
// The target forms work on what is bound, and the Texture and NamedBuffer forms below take the
// object's name.
PFNGLBUFFERATTACHMEMORYNVPROC _glBufferAttachMemoryNV = nullptr;
PFNGLTEXTUREATTACHMEMORYNVPROC _glTextureAttachMemoryNV = nullptr;
PFNGLNAMEDBUFFERATTACHMEMORYNVPROC _glNamedBufferAttachMemoryNV = nullptr;
// Commits or releases a range of a sparse buffer with memory from a memory object; the range has
// to be made of whole pages.
PFNGLBUFFERPAGECOMMITMENTMEMNVPROC _glBufferPageCommitmentMemNV = nullptr;
// Does the same job as the core and ARB draw buffer calls and is a third slot of its own.
PFNGLDRAWBUFFERSATIPROC _glDrawBuffersATI = nullptr;
// Sets a pointer for indices, as other calls do for attributes, so the draw calls after it take a
// count and no index pointer.
PFNGLELEMENTPOINTERATIPROC _glElementPointerATI = nullptr;
PFNGLDRAWELEMENTARRAYATIPROC _glDrawElementArrayATI = nullptr;
// Start and end bound the index values, as for glDrawRangeElements, and the indices themselves
// come from the element array.
PFNGLDRAWRANGEELEMENTARRAYATIPROC _glDrawRangeElementArrayATI = nullptr;
// The rotation matrix for bump mapping has four elements, so the array must hold four values,
// given as integers or floats.
PFNGLTEXBUMPPARAMETERIVATIPROC _glTexBumpParameterivATI = nullptr;
PFNGLTEXBUMPPARAMETERFVATIPROC _glTexBumpParameterfvATI = nullptr;
PFNGLGETTEXBUMPPARAMETERIVATIPROC _glGetTexBumpParameterivATI = nullptr;
PFNGLGETTEXBUMPPARAMETERFVATIPROC _glGetTexBumpParameterfvATI = nullptr;
// Returns the first of a run of consecutive names, where the glGen... calls fill an array. The
// number is an argument, and a result of 0 means failure.
PFNGLGENFRAGMENTSHADERSATIPROC _glGenFragmentShadersATI = nullptr;
PFNGLBINDFRAGMENTSHADERATIPROC _glBindFragmentShaderATI = nullptr;
PFNGLDELETEFRAGMENTSHADERATIPROC _glDeleteFragmentShaderATI = nullptr;
// The instructions of a fragment shader are given as calls between begin and end, and they define
// the shader that is bound. Errors in them show at the end call.
PFNGLBEGINFRAGMENTSHADERATIPROC _glBeginFragmentShaderATI = nullptr;
PFNGLENDFRAGMENTSHADERATIPROC _glEndFragmentShaderATI = nullptr;
// Brings a texture coordinate into a register without sampling, where glSampleMapATI samples a
// texture with it. In each pass these come before the arithmetic.
PFNGLPASSTEXCOORDATIPROC _glPassTexCoordATI = nullptr;
PFNGLSAMPLEMAPATIPROC _glSampleMapATI = nullptr;
// The digit is the number of operands. Each operand takes three arguments, register, component and
// modifier, so Op3 has nine of them after the destination's.
PFNGLCOLORFRAGMENTOP1ATIPROC _glColorFragmentOp1ATI = nullptr;
PFNGLCOLORFRAGMENTOP2ATIPROC _glColorFragmentOp2ATI = nullptr;
PFNGLCOLORFRAGMENTOP3ATIPROC _glColorFragmentOp3ATI = nullptr;
// The alpha forms have no write mask argument, since there is only one component to write.
PFNGLALPHAFRAGMENTOP1ATIPROC _glAlphaFragmentOp1ATI = nullptr;
PFNGLALPHAFRAGMENTOP2ATIPROC _glAlphaFragmentOp2ATI = nullptr;
PFNGLALPHAFRAGMENTOP3ATIPROC _glAlphaFragmentOp3ATI = nullptr;
// Constants set inside a shader definition belong to that shader, and those set outside are shared
// by all.
PFNGLSETFRAGMENTSHADERCONSTANTATIPROC _glSetFragmentShaderConstantATI = nullptr;
// Maps an object buffer by its name, so the same name goes to the unmap call below before the
// buffer is drawn from.
PFNGLMAPOBJECTBUFFERATIPROC _glMapObjectBufferATI = nullptr;
PFNGLUNMAPOBJECTBUFFERATIPROC _glUnmapObjectBufferATI = nullptr;
// The tessellation level is set through the integer form; level 0 leaves each triangle as it is.
PFNGLPNTRIANGLESIATIPROC _glPNTrianglesiATI = nullptr;
PFNGLPNTRIANGLESFATIPROC _glPNTrianglesfATI = nullptr;
// Takes the face first and then the three actions, in the same order as the core call of that
// name.
PFNGLSTENCILOPSEPARATEATIPROC _glStencilOpSeparateATI = nullptr;
// Takes the front function and the back function, with one reference value and one mask for both.
// The core call's first argument is a face instead, so calls cannot be moved from one to the other
// unchanged.
PFNGLSTENCILFUNCSEPARATEATIPROC _glStencilFuncSeparateATI = nullptr;
// Creates the buffer with its size and contents at once and returns its name. The size is fixed
// from then on, and 0 means failure.
PFNGLNEWOBJECTBUFFERATIPROC _glNewObjectBufferATI = nullptr;
PFNGLISOBJECTBUFFERATIPROC _glIsObjectBufferATI = nullptr;
// The preserve argument says whether the old contents still matter for drawing that is under way;
// discarding them can save a wait.
PFNGLUPDATEOBJECTBUFFERATIPROC _glUpdateObjectBufferATI = nullptr;
PFNGLGETOBJECTBUFFERFVATIPROC _glGetObjectBufferfvATI = nullptr;
PFNGLGETOBJECTBUFFERIVATIPROC _glGetObjectBufferivATI = nullptr;
PFNGLFREEOBJECTBUFFERATIPROC _glFreeObjectBufferATI = nullptr;
// Points a vertex array at an object buffer by name and byte offset, so no buffer has to be bound
// first.
PFNGLARRAYOBJECTATIPROC _glArrayObjectATI = nullptr;
PFNGLGETARRAYOBJECTFVATIPROC _glGetArrayObjectfvATI = nullptr;
PFNGLGETARRAYOBJECTIVATIPROC _glGetArrayObjectivATI = nullptr;
// Does the same for a variant of a vertex shader extension, named by its identifier in place of an
// array enumerant.
PFNGLVARIANTARRAYOBJECTATIPROC _glVariantArrayObjectATI = nullptr;
PFNGLGETVARIANTARRAYOBJECTFVATIPROC _glGetVariantArrayObjectfvATI = nullptr;
PFNGLGETVARIANTARRAYOBJECTIVATIPROC _glGetVariantArrayObjectivATI = nullptr;
// Takes a generic attribute's index, and the normalised flag as glVertexAttribPointer does.
PFNGLVERTEXATTRIBARRAYOBJECTATIPROC _glVertexAttribArrayObjectATI = nullptr;
PFNGLGETVERTEXATTRIBARRAYOBJECTFVATIPROC _glGetVertexAttribArrayObjectfvATI = nullptr;
PFNGLGETVERTEXATTRIBARRAYOBJECTIVATIPROC _glGetVertexAttribArrayObjectivATI = nullptr;
// The first argument selects a vertex stream, so one vertex can have several positions that are
// blended later. Digits and letters after it read as for glVertex.
PFNGLVERTEXSTREAM1SATIPROC _glVertexStream1sATI = nullptr;
PFNGLVERTEXSTREAM1SVATIPROC _glVertexStream1svATI = nullptr;
PFNGLVERTEXSTREAM1IATIPROC _glVertexStream1iATI = nullptr;
PFNGLVERTEXSTREAM1IVATIPROC _glVertexStream1ivATI = nullptr;
PFNGLVERTEXSTREAM1FATIPROC _glVertexStream1fATI = nullptr;
PFNGLVERTEXSTREAM1FVATIPROC _glVertexStream1fvATI = nullptr;
PFNGLVERTEXSTREAM1DATIPROC _glVertexStream1dATI = nullptr;
PFNGLVERTEXSTREAM1DVATIPROC _glVertexStream1dvATI = nullptr;
// Components that are not given take the glVertex defaults: z is 0 and w is 1.
PFNGLVERTEXSTREAM2SATIPROC _glVertexStream2sATI = nullptr;
PFNGLVERTEXSTREAM2SVATIPROC _glVertexStream2svATI = nullptr;
PFNGLVERTEXSTREAM2IATIPROC _glVertexStream2iATI = nullptr;
PFNGLVERTEXSTREAM2IVATIPROC _glVertexStream2ivATI = nullptr;
PFNGLVERTEXSTREAM2FATIPROC _glVertexStream2fATI = nullptr;
PFNGLVERTEXSTREAM2FVATIPROC _glVertexStream2fvATI = nullptr;
PFNGLVERTEXSTREAM2DATIPROC _glVertexStream2dATI = nullptr;
PFNGLVERTEXSTREAM2DVATIPROC _glVertexStream2dvATI = nullptr;
PFNGLVERTEXSTREAM3SATIPROC _glVertexStream3sATI = nullptr;
PFNGLVERTEXSTREAM3SVATIPROC _glVertexStream3svATI = nullptr;
PFNGLVERTEXSTREAM3IATIPROC _glVertexStream3iATI = nullptr;
PFNGLVERTEXSTREAM3IVATIPROC _glVertexStream3ivATI = nullptr;
PFNGLVERTEXSTREAM3FATIPROC _glVertexStream3fATI = nullptr;
PFNGLVERTEXSTREAM3FVATIPROC _glVertexStream3fvATI = nullptr;
PFNGLVERTEXSTREAM3DATIPROC _glVertexStream3dATI = nullptr;
PFNGLVERTEXSTREAM3DVATIPROC _glVertexStream3dvATI = nullptr;
// Four coordinates set w as well, and a w other than 1 scales the position when it is divided out.
PFNGLVERTEXSTREAM4SATIPROC _glVertexStream4sATI = nullptr;
PFNGLVERTEXSTREAM4SVATIPROC _glVertexStream4svATI = nullptr;
PFNGLVERTEXSTREAM4IATIPROC _glVertexStream4iATI = nullptr;
PFNGLVERTEXSTREAM4IVATIPROC _glVertexStream4ivATI = nullptr;
PFNGLVERTEXSTREAM4FATIPROC _glVertexStream4fATI = nullptr;
PFNGLVERTEXSTREAM4FVATIPROC _glVertexStream4fvATI = nullptr;
PFNGLVERTEXSTREAM4DATIPROC _glVertexStream4dATI = nullptr;
PFNGLVERTEXSTREAM4DVATIPROC _glVertexStream4dvATI = nullptr;
// Each stream has its own normal, which has to be set for every stream that is lit; integer types
// are normalised.
PFNGLNORMALSTREAM3BATIPROC _glNormalStream3bATI = nullptr;
PFNGLNORMALSTREAM3BVATIPROC _glNormalStream3bvATI = nullptr;
PFNGLNORMALSTREAM3SATIPROC _glNormalStream3sATI = nullptr;
PFNGLNORMALSTREAM3SVATIPROC _glNormalStream3svATI = nullptr;
PFNGLNORMALSTREAM3IATIPROC _glNormalStream3iATI = nullptr;
PFNGLNORMALSTREAM3IVATIPROC _glNormalStream3ivATI = nullptr;
PFNGLNORMALSTREAM3FATIPROC _glNormalStream3fATI = nullptr;
PFNGLNORMALSTREAM3FVATIPROC _glNormalStream3fvATI = nullptr;
PFNGLNORMALSTREAM3DATIPROC _glNormalStream3dATI = nullptr;
PFNGLNORMALSTREAM3DVATIPROC _glNormalStream3dvATI = nullptr;
// Chooses the stream that the following client array pointer calls apply to, much as
// glClientActiveTexture does for texture units.
PFNGLCLIENTACTIVEVERTEXSTREAMATIPROC _glClientActiveVertexStreamATI = nullptr;
// The integer form carries enumerants and flags, and the float form the blend weights.
PFNGLVERTEXBLENDENVIATIPROC _glVertexBlendEnviATI = nullptr;
PFNGLVERTEXBLENDENVFATIPROC _glVertexBlendEnvfATI = nullptr;
// The factor multiplies the alpha of everything drawn while the feature is on, so a whole object
// can be faded without changing its colours. Integer types are normalised, and a ub of 255 leaves
// alpha as it is.
PFNGLGLOBALALPHAFACTORBSUNPROC _glGlobalAlphaFactorbSUN = nullptr;
PFNGLGLOBALALPHAFACTORSSUNPROC _glGlobalAlphaFactorsSUN = nullptr;
PFNGLGLOBALALPHAFACTORISUNPROC _glGlobalAlphaFactoriSUN = nullptr;
PFNGLGLOBALALPHAFACTORFSUNPROC _glGlobalAlphaFactorfSUN = nullptr;
PFNGLGLOBALALPHAFACTORDSUNPROC _glGlobalAlphaFactordSUN = nullptr;
PFNGLGLOBALALPHAFACTORUBSUNPROC _glGlobalAlphaFactorubSUN = nullptr;
PFNGLGLOBALALPHAFACTORUSSUNPROC _glGlobalAlphaFactorusSUN = nullptr;
PFNGLGLOBALALPHAFACTORUISUNPROC _glGlobalAlphaFactoruiSUN = nullptr;
// Draws a mesh from arrays in one call. The width is the number of vertices in a row, so the count
// has to be a multiple of it to give whole rows.
PFNGLDRAWMESHARRAYSSUNPROC _glDrawMeshArraysSUN = nullptr;
// A replacement code is set before a vertex and says how that vertex continues a triangle list:
// start anew, replace the oldest or replace the middle vertex.
PFNGLREPLACEMENTCODEUISUNPROC _glReplacementCodeuiSUN = nullptr;
PFNGLREPLACEMENTCODEUSSUNPROC _glReplacementCodeusSUN = nullptr;
PFNGLREPLACEMENTCODEUBSUNPROC _glReplacementCodeubSUN = nullptr;
PFNGLREPLACEMENTCODEUIVSUNPROC _glReplacementCodeuivSUN = nullptr;
PFNGLREPLACEMENTCODEUSVSUNPROC _glReplacementCodeusvSUN = nullptr;
PFNGLREPLACEMENTCODEUBVSUNPROC _glReplacementCodeubvSUN = nullptr;
// The array form needs a type and a stride, but no size, as there is one code for each vertex.
PFNGLREPLACEMENTCODEPOINTERSUNPROC _glReplacementCodePointerSUN = nullptr;
// The combined calls set several attributes and then emit the vertex. Arguments come in the order
// of the name, here four colour bytes and two coordinates.
PFNGLCOLOR4UBVERTEX2FSUNPROC _glColor4ubVertex2fSUN = nullptr;
// The v forms take one pointer for each attribute, in the order of the name, so attributes can lie
// in separate arrays.
PFNGLCOLOR4UBVERTEX2FVSUNPROC _glColor4ubVertex2fvSUN = nullptr;
PFNGLCOLOR4UBVERTEX3FSUNPROC _glColor4ubVertex3fSUN = nullptr;
PFNGLCOLOR4UBVERTEX3FVSUNPROC _glColor4ubVertex3fvSUN = nullptr;
PFNGLCOLOR3FVERTEX3FSUNPROC _glColor3fVertex3fSUN = nullptr;
PFNGLCOLOR3FVERTEX3FVSUNPROC _glColor3fVertex3fvSUN = nullptr;
PFNGLNORMAL3FVERTEX3FSUNPROC _glNormal3fVertex3fSUN = nullptr;
PFNGLNORMAL3FVERTEX3FVSUNPROC _glNormal3fVertex3fvSUN = nullptr;
// The longest of the forms without texture coordinates: four colour, three normal and three
// position values, so ten floats in all.
PFNGLCOLOR4FNORMAL3FVERTEX3FSUNPROC _glColor4fNormal3fVertex3fSUN = nullptr;
PFNGLCOLOR4FNORMAL3FVERTEX3FVSUNPROC _glColor4fNormal3fVertex3fvSUN = nullptr;
PFNGLTEXCOORD2FVERTEX3FSUNPROC _glTexCoord2fVertex3fSUN = nullptr;
PFNGLTEXCOORD2FVERTEX3FVSUNPROC _glTexCoord2fVertex3fvSUN = nullptr;
PFNGLTEXCOORD4FVERTEX4FSUNPROC _glTexCoord4fVertex4fSUN = nullptr;
PFNGLTEXCOORD4FVERTEX4FVSUNPROC _glTexCoord4fVertex4fvSUN = nullptr;
// Mixes types: two floats for the texture, four unsigned bytes for the colour and three floats for
// the position.
PFNGLTEXCOORD2FCOLOR4UBVERTEX3FSUNPROC _glTexCoord2fColor4ubVertex3fSUN = nullptr;
PFNGLTEXCOORD2FCOLOR4UBVERTEX3FVSUNPROC _glTexCoord2fColor4ubVertex3fvSUN = nullptr;
PFNGLTEXCOORD2FCOLOR3FVERTEX3FSUNPROC _glTexCoord2fColor3fVertex3fSUN = nullptr;
PFNGLTEXCOORD2FCOLOR3FVERTEX3FVSUNPROC _glTexCoord2fColor3fVertex3fvSUN = nullptr;
PFNGLTEXCOORD2FNORMAL3FVERTEX3FSUNPROC _glTexCoord2fNormal3fVertex3fSUN = nullptr;
PFNGLTEXCOORD2FNORMAL3FVERTEX3FVSUNPROC _glTexCoord2fNormal3fVertex3fvSUN = nullptr;
PFNGLTEXCOORD2FCOLOR4FNORMAL3FVERTEX3FSUNPROC _glTexCoord2fColor4fNormal3fVertex3fSUN = nullptr;
PFNGLTEXCOORD2FCOLOR4FNORMAL3FVERTEX3FVSUNPROC _glTexCoord2fColor4fNormal3fVertex3fvSUN = nullptr;
// Here the texture coordinate and the position both have four components, while the normal keeps
// three.
PFNGLTEXCOORD4FCOLOR4FNORMAL3FVERTEX4FSUNPROC _glTexCoord4fColor4fNormal3fVertex4fSUN = nullptr;
PFNGLTEXCOORD4FCOLOR4FNORMAL3FVERTEX4FVSUNPROC _glTexCoord4fColor4fNormal3fVertex4fvSUN = nullptr;
// With a replacement code in front, the first argument is an unsigned integer and the rest follow
// as in the form without it.
PFNGLREPLACEMENTCODEUIVERTEX3FSUNPROC _glReplacementCodeuiVertex3fSUN = nullptr;
PFNGLREPLACEMENTCODEUIVERTEX3FVSUNPROC _glReplacementCodeuiVertex3fvSUN = nullptr;
PFNGLREPLACEMENTCODEUICOLOR4UBVERTEX3FSUNPROC _glReplacementCodeuiColor4ubVertex3fSUN = nullptr;
PFNGLREPLACEMENTCODEUICOLOR4UBVERTEX3FVSUNPROC _glReplacementCodeuiColor4ubVertex3fvSUN = nullptr;
PFNGLREPLACEMENTCODEUICOLOR3FVERTEX3FSUNPROC _glReplacementCodeuiColor3fVertex3fSUN = nullptr;
PFNGLREPLACEMENTCODEUICOLOR3FVERTEX3FVSUNPROC _glReplacementCodeuiColor3fVertex3fvSUN = nullptr;
PFNGLREPLACEMENTCODEUINORMAL3FVERTEX3FSUNPROC _glReplacementCodeuiNormal3fVertex3fSUN = nullptr;
PFNGLREPLACEMENTCODEUINORMAL3FVERTEX3FVSUNPROC _glReplacementCodeuiNormal3fVertex3fvSUN = nullptr;
PFNGLREPLACEMENTCODEUICOLOR4FNORMAL3FVERTEX3FSUNPROC _glReplacementCodeuiColor4fNormal3fVertex3fSUN = nullptr;
PFNGLREPLACEMENTCODEUICOLOR4FNORMAL3FVERTEX3FVSUNPROC _glReplacementCodeuiColor4fNormal3fVertex3fvSUN = nullptr;
PFNGLREPLACEMENTCODEUITEXCOORD2FVERTEX3FSUNPROC _glReplacementCodeuiTexCoord2fVertex3fSUN = nullptr;
PFNGLREPLACEMENTCODEUITEXCOORD2FVERTEX3FVSUNPROC _glReplacementCodeuiTexCoord2fVertex3fvSUN = nullptr;
PFNGLREPLACEMENTCODEUITEXCOORD2FNORMAL3FVERTEX3FSUNPROC _glReplacementCodeuiTexCoord2fNormal3fVertex3fSUN = nullptr;
PFNGLREPLACEMENTCODEUITEXCOORD2FNORMAL3FVERTEX3FVSUNPROC _glReplacementCodeuiTexCoord2fNormal3fVertex3fvSUN = nullptr;
// Takes one code, two texture, four colour, three normal and three position values, so 13
// arguments. All but the first are floats, so a mistake in their order is not seen by the
// compiler.
PFNGLREPLACEMENTCODEUITEXCOORD2FCOLOR4FNORMAL3FVERTEX3FSUNPROC _glReplacementCodeuiTexCoord2fColor4fNormal3fVertex3fSUN = nullptr;
PFNGLREPLACEMENTCODEUITEXCOORD2FCOLOR4FNORMAL3FVERTEX3FVSUNPROC _glReplacementCodeuiTexCoord2fColor4fNormal3fVertex3fvSUN = nullptr;
// Marks the commands that follow with a number, so their end can be recognised later through the
// finish and poll calls.
PFNGLASYNCMARKERSGIXPROC _glAsyncMarkerSGIX = nullptr;
// Waits until a marked command is done and writes its marker through the pointer; the return value
// tells whether there was one.
PFNGLFINISHASYNCSGIXPROC _glFinishAsyncSGIX = nullptr;
// The same question without waiting, so a return of 0 can also mean that nothing is done yet.
PFNGLPOLLASYNCSGIXPROC _glPollAsyncSGIX = nullptr;
// Returns the first of a run of consecutive markers, which is also how glDeleteAsyncMarkersSGIX
// takes them: first marker and number.
PFNGLGENASYNCMARKERSSGIXPROC _glGenAsyncMarkersSGIX = nullptr;
PFNGLDELETEASYNCMARKERSSGIXPROC _glDeleteAsyncMarkersSGIX = nullptr;
PFNGLISASYNCMARKERSGIXPROC _glIsAsyncMarkerSGIX = nullptr;
PFNGLFLUSHRASTERSGIXPROC _glFlushRasterSGIX = nullptr;
// Fragment lighting has state of its own beside the ordinary lights, so the usual glLight and
// glMaterial settings do not reach it.
PFNGLFRAGMENTCOLORMATERIALSGIXPROC _glFragmentColorMaterialSGIX = nullptr;
// Single values such as an attenuation use the plain forms, while colours and positions need the v
// forms with four components.
PFNGLFRAGMENTLIGHTFSGIXPROC _glFragmentLightfSGIX = nullptr;
PFNGLFRAGMENTLIGHTFVSGIXPROC _glFragmentLightfvSGIX = nullptr;
PFNGLFRAGMENTLIGHTISGIXPROC _glFragmentLightiSGIX = nullptr;
PFNGLFRAGMENTLIGHTIVSGIXPROC _glFragmentLightivSGIX = nullptr;
PFNGLFRAGMENTLIGHTMODELFSGIXPROC _glFragmentLightModelfSGIX = nullptr;
PFNGLFRAGMENTLIGHTMODELFVSGIXPROC _glFragmentLightModelfvSGIX = nullptr;
PFNGLFRAGMENTLIGHTMODELISGIXPROC _glFragmentLightModeliSGIX = nullptr;
PFNGLFRAGMENTLIGHTMODELIVSGIXPROC _glFragmentLightModelivSGIX = nullptr;
// The shininess is the single-valued parameter here; the material colours have four components and
// go through the v forms.
PFNGLFRAGMENTMATERIALFSGIXPROC _glFragmentMaterialfSGIX = nullptr;
PFNGLFRAGMENTMATERIALFVSGIXPROC _glFragmentMaterialfvSGIX = nullptr;
PFNGLFRAGMENTMATERIALISGIXPROC _glFragmentMaterialiSGIX = nullptr;
PFNGLFRAGMENTMATERIALIVSGIXPROC _glFragmentMaterialivSGIX = nullptr;
PFNGLGETFRAGMENTLIGHTFVSGIXPROC _glGetFragmentLightfvSGIX = nullptr;
PFNGLGETFRAGMENTLIGHTIVSGIXPROC _glGetFragmentLightivSGIX = nullptr;
PFNGLGETFRAGMENTMATERIALFVSGIXPROC _glGetFragmentMaterialfvSGIX = nullptr;
PFNGLGETFRAGMENTMATERIALIVSGIXPROC _glGetFragmentMaterialivSGIX = nullptr;
// Sets how lighting and the texture environment combine for fragments, as one integer value.
PFNGLLIGHTENVISGIXPROC _glLightEnviSGIX = nullptr;
// The factor reduces how many pixels are rendered, so picture size is exchanged for speed.
PFNGLFRAMEZOOMSGIXPROC _glFrameZoomSGIX = nullptr;
PFNGLIGLOOINTERFACESGIXPROC _glIglooInterfaceSGIX = nullptr;
PFNGLGETINSTRUMENTSSGIXPROC _glGetInstrumentsSGIX = nullptr;
// The buffer for the measurements is handed over before they are started, and it has to stay alive
// and in place until they have stopped and been read.
PFNGLINSTRUMENTSBUFFERSGIXPROC _glInstrumentsBufferSGIX = nullptr;
// Returns without waiting and gives the marker of a measurement that is complete, where the read
// call stores one with the given marker.
PFNGLPOLLINSTRUMENTSSGIXPROC _glPollInstrumentsSGIX = nullptr;
PFNGLREADINSTRUMENTSSGIXPROC _glReadInstrumentsSGIX = nullptr;
// Start and stop enclose the work to be measured; the marker given to the stop identifies the
// result.
PFNGLSTARTINSTRUMENTSSGIXPROC _glStartInstrumentsSGIX = nullptr;
PFNGLSTOPINSTRUMENTSSGIXPROC _glStopInstrumentsSGIX = nullptr;
// Parameters belong to one display list, which is the first argument, and not to the context.
PFNGLGETLISTPARAMETERFVSGIXPROC _glGetListParameterfvSGIX = nullptr;
PFNGLGETLISTPARAMETERIVSGIXPROC _glGetListParameterivSGIX = nullptr;
PFNGLLISTPARAMETERFSGIXPROC _glListParameterfSGIX = nullptr;
PFNGLLISTPARAMETERFVSGIXPROC _glListParameterfvSGIX = nullptr;
PFNGLLISTPARAMETERISGIXPROC _glListParameteriSGIX = nullptr;
PFNGLLISTPARAMETERIVSGIXPROC _glListParameterivSGIX = nullptr;
// Decides how pixel groups become texture coordinates when pixels are drawn, so it changes
// glDrawPixels and copies and not ordinary geometry.
PFNGLPIXELTEXGENSGIXPROC _glPixelTexGenSGIX = nullptr;
// Takes a range, stride and order for each of three directions, ahead of the points. Double and
// float forms differ in the ranges as well as in the points.
PFNGLDEFORMATIONMAP3DSGIXPROC _glDeformationMap3dSGIX = nullptr;
PFNGLDEFORMATIONMAP3FSGIXPROC _glDeformationMap3fSGIX = nullptr;
// The mask chooses which kinds of data are deformed, and the matching call below sets the same
// kinds back to an undeformed map.
PFNGLDEFORMSGIXPROC _glDeformSGIX = nullptr;
PFNGLLOADIDENTITYDEFORMATIONMAPSGIXPROC _glLoadIdentityDeformationMapSGIX = nullptr;
// The plane has four coefficients, given as doubles.
PFNGLREFERENCEPLANESGIXPROC _glReferencePlaneSGIX = nullptr;
// The mode is a single value, while the axis and the translation are vectors and need a v form.
PFNGLSPRITEPARAMETERFSGIXPROC _glSpriteParameterfSGIX = nullptr;
PFNGLSPRITEPARAMETERFVSGIXPROC _glSpriteParameterfvSGIX = nullptr;
PFNGLSPRITEPARAMETERISGIXPROC _glSpriteParameteriSGIX = nullptr;
PFNGLSPRITEPARAMETERIVSGIXPROC _glSpriteParameterivSGIX = nullptr;
// Takes no argument: it only marks the sample buffer at this place in the command stream.
PFNGLTAGSAMPLEBUFFERSGIXPROC _glTagSampleBufferSGIX = nullptr;
// Names a framebuffer target, a parameter and its value. The query after it takes the same names
// and writes through a pointer.
PFNGLFRAMEBUFFERPARAMETERIMESAPROC _glFramebufferParameteriMESA = nullptr;
PFNGLGETFRAMEBUFFERPARAMETERIVMESAPROC _glGetFramebufferParameterivMESA = nullptr;
// Tells the driver to look at the window's size again and fit its buffers to it; it takes no size
// itself.
PFNGLRESIZEBUFFERSMESAPROC _glResizeBuffersMESA = nullptr;
// The same direct window positions under a further set of names. A caller has to test the pointer
// of the name it calls, as the ARB and core slots are filled apart from these.
PFNGLWINDOWPOS2DMESAPROC _glWindowPos2dMESA = nullptr;
PFNGLWINDOWPOS2DVMESAPROC _glWindowPos2dvMESA = nullptr;
PFNGLWINDOWPOS2FMESAPROC _glWindowPos2fMESA = nullptr;
PFNGLWINDOWPOS2FVMESAPROC _glWindowPos2fvMESA = nullptr;
PFNGLWINDOWPOS2IMESAPROC _glWindowPos2iMESA = nullptr;
PFNGLWINDOWPOS2IVMESAPROC _glWindowPos2ivMESA = nullptr;
PFNGLWINDOWPOS2SMESAPROC _glWindowPos2sMESA = nullptr;
PFNGLWINDOWPOS2SVMESAPROC _glWindowPos2svMESA = nullptr;
PFNGLWINDOWPOS3DMESAPROC _glWindowPos3dMESA = nullptr;
PFNGLWINDOWPOS3DVMESAPROC _glWindowPos3dvMESA = nullptr;
PFNGLWINDOWPOS3FMESAPROC _glWindowPos3fMESA = nullptr;
PFNGLWINDOWPOS3FVMESAPROC _glWindowPos3fvMESA = nullptr;
PFNGLWINDOWPOS3IMESAPROC _glWindowPos3iMESA = nullptr;
PFNGLWINDOWPOS3IVMESAPROC _glWindowPos3ivMESA = nullptr;
PFNGLWINDOWPOS3SMESAPROC _glWindowPos3sMESA = nullptr;
PFNGLWINDOWPOS3SVMESAPROC _glWindowPos3svMESA = nullptr;
// The four-coordinate forms exist only under this suffix here. The fourth value is the w of the
// raster position.
PFNGLWINDOWPOS4DMESAPROC _glWindowPos4dMESA = nullptr;
PFNGLWINDOWPOS4DVMESAPROC _glWindowPos4dvMESA = nullptr;
PFNGLWINDOWPOS4FMESAPROC _glWindowPos4fMESA = nullptr;
PFNGLWINDOWPOS4FVMESAPROC _glWindowPos4fvMESA = nullptr;
PFNGLWINDOWPOS4IMESAPROC _glWindowPos4iMESA = nullptr;
PFNGLWINDOWPOS4IVMESAPROC _glWindowPos4ivMESA = nullptr;
// The points come in pairs of level of detail and scale, and the count is in pairs: a count of 4
// reads 8 floats.
PFNGLDETAILTEXFUNCSGISPROC _glDetailTexFuncSGIS = nullptr;
PFNGLGETDETAILTEXFUNCSGISPROC _glGetDetailTexFuncSGIS = nullptr;
// Also takes pairs, here an eye distance and its fog factor, with the count again in pairs.
PFNGLFOGFUNCSGISPROC _glFogFuncSGIS = nullptr;
PFNGLGETFOGFUNCSGISPROC _glGetFogFuncSGIS = nullptr;
// The coverage value and the invert flag have the meaning they have for glSampleCoverage.
PFNGLSAMPLEMASKSGISPROC _glSampleMaskSGIS = nullptr;
PFNGLSAMPLEPATTERNSGISPROC _glSamplePatternSGIS = nullptr;
// Single values for the plain forms; the v forms and the queries use the same parameter names with
// a pointer.
PFNGLPIXELTEXGENPARAMETERISGISPROC _glPixelTexGenParameteriSGIS = nullptr;
PFNGLPIXELTEXGENPARAMETERIVSGISPROC _glPixelTexGenParameterivSGIS = nullptr;
PFNGLPIXELTEXGENPARAMETERFSGISPROC _glPixelTexGenParameterfSGIS = nullptr;
PFNGLPIXELTEXGENPARAMETERFVSGISPROC _glPixelTexGenParameterfvSGIS = nullptr;
PFNGLGETPIXELTEXGENPARAMETERIVSGISPROC _glGetPixelTexGenParameterivSGIS = nullptr;
PFNGLGETPIXELTEXGENPARAMETERFVSGISPROC _glGetPixelTexGenParameterfvSGIS = nullptr;
// A set of point parameters under one more suffix: size limits are single values and the
// attenuation has three.
PFNGLPOINTPARAMETERFSGISPROC _glPointParameterfSGIS = nullptr;
PFNGLPOINTPARAMETERFVSGISPROC _glPointParameterfvSGIS = nullptr;
// Pairs of level of detail and weight, counted in pairs, as for the detail texture function.
PFNGLSHARPENTEXFUNCSGISPROC _glSharpenTexFuncSGIS = nullptr;
PFNGLGETSHARPENTEXFUNCSGISPROC _glGetSharpenTexFuncSGIS = nullptr;
// Has an additional size for the fourth dimension after the depth, so the data holds width times
// height times depth times that size in texels: 4 * 4 * 2 * 3 = 96.
PFNGLTEXIMAGE4DSGISPROC _glTexImage4DSGIS = nullptr;
PFNGLTEXSUBIMAGE4DSGISPROC _glTexSubImage4DSGIS = nullptr;
// Masks the components that texture uploads write, in the way glColorMask does for the
// framebuffer. It stays set, so later uploads are masked too.
PFNGLTEXTURECOLORMASKSGISPROC _glTextureColorMaskSGIS = nullptr;
PFNGLGETTEXFILTERFUNCSGISPROC _glGetTexFilterFuncSGIS = nullptr;
// The weights are samples of a filter curve, and the count must be a power of two plus one, such
// as 5 or 9.
PFNGLTEXFILTERFUNCSGISPROC _glTexFilterFuncSGIS = nullptr;
// Keeps the index pointer as array state, so the draw calls that follow take a first index and a
// count and no pointer.
PFNGLELEMENTPOINTERAPPLEPROC _glElementPointerAPPLE = nullptr;
PFNGLDRAWELEMENTARRAYAPPLEPROC _glDrawElementArrayAPPLE = nullptr;
PFNGLDRAWRANGEELEMENTARRAYAPPLEPROC _glDrawRangeElementArrayAPPLE = nullptr;
// Takes an array of first positions and one of counts, which are read side by side and must both
// be as long as the number of draws.
PFNGLMULTIDRAWELEMENTARRAYAPPLEPROC _glMultiDrawElementArrayAPPLE = nullptr;
PFNGLMULTIDRAWRANGEELEMENTARRAYAPPLEPROC _glMultiDrawRangeElementArrayAPPLE = nullptr;
// Fences under another suffix. Their names are separate from those of the NV set, so a fence is
// tested and finished through the set that made it.
PFNGLGENFENCESAPPLEPROC _glGenFencesAPPLE = nullptr;
PFNGLDELETEFENCESAPPLEPROC _glDeleteFencesAPPLE = nullptr;
// Takes only the fence and no condition, unlike glSetFenceNV, so the two signatures differ.
PFNGLSETFENCEAPPLEPROC _glSetFenceAPPLE = nullptr;
PFNGLISFENCEAPPLEPROC _glIsFenceAPPLE = nullptr;
PFNGLTESTFENCEAPPLEPROC _glTestFenceAPPLE = nullptr;
PFNGLFINISHFENCEAPPLEPROC _glFinishFenceAPPLE = nullptr;
// Asks whether an object such as a texture or buffer is still used by pending commands, so no
// fence has to be placed for it.
PFNGLTESTOBJECTAPPLEPROC _glTestObjectAPPLE = nullptr;
PFNGLFINISHOBJECTAPPLEPROC _glFinishObjectAPPLE = nullptr;
// Can turn off the flush that an unmap does by itself. From then on changed ranges have to be
// reported through the flush call below, or the GPU may not see them.
PFNGLBUFFERPARAMETERIAPPLEPROC _glBufferParameteriAPPLE = nullptr;
// The offset counts from the start of the buffer, and the range has to lie within the mapped
// buffer.
PFNGLFLUSHMAPPEDBUFFERRANGEAPPLEPROC _glFlushMappedBufferRangeAPPLE = nullptr;
// Allows the system to drop the object's storage when memory is short, so the contents must not be
// relied on until the object is made unpurgeable again.
PFNGLOBJECTPURGEABLEAPPLEPROC _glObjectPurgeableAPPLE = nullptr;
// The return value tells whether the contents survived; if they are undefined, the data has to be
// uploaded again.
PFNGLOBJECTUNPURGEABLEAPPLEPROC _glObjectUnpurgeableAPPLE = nullptr;
PFNGLGETOBJECTPARAMETERIVAPPLEPROC _glGetObjectParameterivAPPLE = nullptr;
// Names a range of client memory that textures are read from, so the memory has to stay valid as
// long as such textures are in use.
PFNGLTEXTURERANGEAPPLEPROC _glTextureRangeAPPLE = nullptr;
PFNGLGETTEXPARAMETERPOINTERVAPPLEPROC _glGetTexParameterPointervAPPLE = nullptr;
// Each draw has its own primitive mode, read from an array with a stride in bytes, so modes can
// lie inside larger records.
PFNGLMULTIMODEDRAWARRAYSIBMPROC _glMultiModeDrawArraysIBM = nullptr;
PFNGLMULTIMODEDRAWELEMENTSIBMPROC _glMultiModeDrawElementsIBM = nullptr;
PFNGLFLUSHSTATICDATAIBMPROC _glFlushStaticDataIBM = nullptr;
// Takes an array of pointers, one for each primitive, with a stride between them, and not a
// pointer to the colours themselves.
PFNGLCOLORPOINTERLISTIBMPROC _glColorPointerListIBM = nullptr;
PFNGLSECONDARYCOLORPOINTERLISTIBMPROC _glSecondaryColorPointerListIBM = nullptr;
// Edge flags have no type or size argument, as each is a single boolean.
PFNGLEDGEFLAGPOINTERLISTIBMPROC _glEdgeFlagPointerListIBM = nullptr;
PFNGLFOGCOORDPOINTERLISTIBMPROC _glFogCoordPointerListIBM = nullptr;
PFNGLINDEXPOINTERLISTIBMPROC _glIndexPointerListIBM = nullptr;
PFNGLNORMALPOINTERLISTIBMPROC _glNormalPointerListIBM = nullptr;
PFNGLTEXCOORDPOINTERLISTIBMPROC _glTexCoordPointerListIBM = nullptr;
// The colour table calls under a further suffix, with the same arguments as the core ones and
// slots of their own.
PFNGLCOLORTABLESGIPROC _glColorTableSGI = nullptr;
PFNGLCOLORTABLEPARAMETERFVSGIPROC _glColorTableParameterfvSGI = nullptr;
PFNGLCOLORTABLEPARAMETERIVSGIPROC _glColorTableParameterivSGI = nullptr;
// The table comes from the framebuffer's current read buffer, as for glCopyColorTable.
PFNGLCOPYCOLORTABLESGIPROC _glCopyColorTableSGI = nullptr;
PFNGLGETCOLORTABLESGIPROC _glGetColorTableSGI = nullptr;
PFNGLGETCOLORTABLEPARAMETERFVSGIPROC _glGetColorTableParameterfvSGI = nullptr;
PFNGLGETCOLORTABLEPARAMETERIVSGIPROC _glGetColorTableParameterivSGI = nullptr;
// The plain forms set one value of the image transform, such as a scale factor or the rotation
// angle.
PFNGLIMAGETRANSFORMPARAMETERIHPPROC _glImageTransformParameteriHP = nullptr;
PFNGLIMAGETRANSFORMPARAMETERFHPPROC _glImageTransformParameterfHP = nullptr;
PFNGLIMAGETRANSFORMPARAMETERIVHPPROC _glImageTransformParameterivHP = nullptr;
PFNGLIMAGETRANSFORMPARAMETERFVHPPROC _glImageTransformParameterfvHP = nullptr;
PFNGLGETIMAGETRANSFORMPARAMETERIVHPPROC _glGetImageTransformParameterivHP = nullptr;
PFNGLGETIMAGETRANSFORMPARAMETERFVHPPROC _glGetImageTransformParameterfvHP = nullptr;
// Takes only the query's name, with no mode for waiting, so its signature differs from
// glBeginConditionalRenderNV.
PFNGLBEGINCONDITIONALRENDERNVXPROC _glBeginConditionalRenderNVX = nullptr;
PFNGLENDCONDITIONALRENDERNVXPROC _glEndConditionalRenderNVX = nullptr;
// Chooses the GPUs that later uploads write to, where glRenderGpuMaskNV chooses those that render.
PFNGLUPLOADGPUMASKNVXPROC _glUploadGpuMaskNVX = nullptr;
// Sets viewports for one GPU; each viewport is four floats, so a count of 2 reads 8.
PFNGLMULTICASTVIEWPORTARRAYVNVXPROC _glMulticastViewportArrayvNVX = nullptr;
PFNGLMULTICASTVIEWPORTPOSITIONWSCALENVXPROC _glMulticastViewportPositionWScaleNVX = nullptr;
// Smooths edges in the attachments of the bound draw framebuffer as a finished step, so it goes
// after the scene and before text and other overlays that must stay sharp.
PFNGLAPPLYFRAMEBUFFERATTACHMENTCMAAINTELPROC _glApplyFramebufferAttachmentCMAAINTEL = nullptr;
// Has to come between rendering to a mapped texture and the CPU reading it, as the mapping does
// not by itself wait for the GPU.
PFNGLSYNCTEXTUREINTELPROC _glSyncTextureINTEL = nullptr;
PFNGLUNMAPTEXTURE2DINTELPROC _glUnmapTexture2DINTEL = nullptr;
// Returns the texture's address and writes the row stride and the memory layout through pointers.
// Rows have to be stepped by that stride and not by the width.
PFNGLMAPTEXTURE2DINTELPROC _glMapTexture2DINTEL = nullptr;
// Takes a target and an integer mode, as glHint does, and like it changes speed or quality and not
// the meaning of later calls.
PFNGLHINTPGIPROC _glHintPGI = nullptr;
PFNGLFINISHTEXTURESUNXPROC _glFinishTextureSUNX = nullptr;
// Yet another name for separate blend factors, with colour factors first and alpha factors last.
PFNGLBLENDFUNCSEPARATEINGRPROC _glBlendFuncSeparateINGR = nullptr;
PFNGLTBUFFERMASK3DFXPROC _glTbufferMask3DFX = nullptr;
// Tells a debugger that a frame has ended. It is meant for programs that never swap buffers, as
// the swap is what marks a frame otherwise.
PFNGLFRAMETERMINATORGREMEDYPROC _glFrameTerminatorGREMEDY = nullptr;

// GLX
PFNGLXSWAPINTERVALSGIPROC _glXSwapIntervalSGI = nullptr;

// The casts give all rows one type, so the compiler cannot tell when a name stands next to the
// wrong pointer; name and variable have to be kept in step by hand. TARQGL_PROC_NUM must equal the
// number of rows: too many rows do not compile, while too few leave rows at the end with a null
// name and a null pointer, through which tarqglInitProcAddress would write. The last row,
// glXSwapIntervalSGI, also supplies that function's return value, so a row added after it changes
// what is returned.
const TarqglProc tarqglProcTbl[TARQGL_PROC_NUM] = {
    {"glBlendColor", reinterpret_cast<__GLXextFuncPtr*>(&_glBlendColor)},
    {"glBlendEquation", reinterpret_cast<__GLXextFuncPtr*>(&_glBlendEquation)},
    {"glColorTable", reinterpret_cast<__GLXextFuncPtr*>(&_glColorTable)},
    {"glColorTableParameterfv", reinterpret_cast<__GLXextFuncPtr*>(&_glColorTableParameterfv)},
    {"glColorTableParameteriv", reinterpret_cast<__GLXextFuncPtr*>(&_glColorTableParameteriv)},
    {"glCopyColorTable", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyColorTable)},
    {"glGetColorTable", reinterpret_cast<__GLXextFuncPtr*>(&_glGetColorTable)},
    {"glGetColorTableParameterfv", reinterpret_cast<__GLXextFuncPtr*>(&_glGetColorTableParameterfv)},
    {"glGetColorTableParameteriv", reinterpret_cast<__GLXextFuncPtr*>(&_glGetColorTableParameteriv)},
    {"glColorSubTable", reinterpret_cast<__GLXextFuncPtr*>(&_glColorSubTable)},
    {"glCopyColorSubTable", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyColorSubTable)},
    {"glConvolutionFilter1D", reinterpret_cast<__GLXextFuncPtr*>(&_glConvolutionFilter1D)},
    {"glConvolutionFilter2D", reinterpret_cast<__GLXextFuncPtr*>(&_glConvolutionFilter2D)},
    {"glConvolutionParameterf", reinterpret_cast<__GLXextFuncPtr*>(&_glConvolutionParameterf)},
    {"glConvolutionParameterfv", reinterpret_cast<__GLXextFuncPtr*>(&_glConvolutionParameterfv)},
    {"glConvolutionParameteri", reinterpret_cast<__GLXextFuncPtr*>(&_glConvolutionParameteri)},
    {"glConvolutionParameteriv", reinterpret_cast<__GLXextFuncPtr*>(&_glConvolutionParameteriv)},
    {"glCopyConvolutionFilter1D", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyConvolutionFilter1D)},
    {"glCopyConvolutionFilter2D", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyConvolutionFilter2D)},
    {"glGetConvolutionFilter", reinterpret_cast<__GLXextFuncPtr*>(&_glGetConvolutionFilter)},
    {"glGetConvolutionParameterfv", reinterpret_cast<__GLXextFuncPtr*>(&_glGetConvolutionParameterfv)},
    {"glGetConvolutionParameteriv", reinterpret_cast<__GLXextFuncPtr*>(&_glGetConvolutionParameteriv)},
    {"glGetSeparableFilter", reinterpret_cast<__GLXextFuncPtr*>(&_glGetSeparableFilter)},
    {"glSeparableFilter2D", reinterpret_cast<__GLXextFuncPtr*>(&_glSeparableFilter2D)},
    {"glGetHistogram", reinterpret_cast<__GLXextFuncPtr*>(&_glGetHistogram)},
    {"glGetHistogramParameterfv", reinterpret_cast<__GLXextFuncPtr*>(&_glGetHistogramParameterfv)},
    {"glGetHistogramParameteriv", reinterpret_cast<__GLXextFuncPtr*>(&_glGetHistogramParameteriv)},
    {"glGetMinmax", reinterpret_cast<__GLXextFuncPtr*>(&_glGetMinmax)},
    {"glGetMinmaxParameterfv", reinterpret_cast<__GLXextFuncPtr*>(&_glGetMinmaxParameterfv)},
    {"glGetMinmaxParameteriv", reinterpret_cast<__GLXextFuncPtr*>(&_glGetMinmaxParameteriv)},
    {"glHistogram", reinterpret_cast<__GLXextFuncPtr*>(&_glHistogram)},
    {"glMinmax", reinterpret_cast<__GLXextFuncPtr*>(&_glMinmax)},
    {"glResetHistogram", reinterpret_cast<__GLXextFuncPtr*>(&_glResetHistogram)},
    {"glResetMinmax", reinterpret_cast<__GLXextFuncPtr*>(&_glResetMinmax)},
    {"glDrawRangeElements", reinterpret_cast<__GLXextFuncPtr*>(&_glDrawRangeElements)},
    {"glTexImage3D", reinterpret_cast<__GLXextFuncPtr*>(&_glTexImage3D)},
    {"glTexSubImage3D", reinterpret_cast<__GLXextFuncPtr*>(&_glTexSubImage3D)},
    {"glCopyTexSubImage3D", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyTexSubImage3D)},
    {"glActiveTexture", reinterpret_cast<__GLXextFuncPtr*>(&_glActiveTexture)},
    {"glSampleCoverage", reinterpret_cast<__GLXextFuncPtr*>(&_glSampleCoverage)},
    {"glCompressedTexImage3D", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedTexImage3D)},
    {"glCompressedTexImage2D", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedTexImage2D)},
    {"glCompressedTexImage1D", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedTexImage1D)},
    {"glCompressedTexSubImage3D", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedTexSubImage3D)},
    {"glCompressedTexSubImage2D", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedTexSubImage2D)},
    {"glCompressedTexSubImage1D", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedTexSubImage1D)},
    {"glGetCompressedTexImage", reinterpret_cast<__GLXextFuncPtr*>(&_glGetCompressedTexImage)},
    {"glClientActiveTexture", reinterpret_cast<__GLXextFuncPtr*>(&_glClientActiveTexture)},
    {"glMultiTexCoord1d", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord1d)},
    {"glMultiTexCoord1dv", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord1dv)},
    {"glMultiTexCoord1f", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord1f)},
    {"glMultiTexCoord1fv", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord1fv)},
    {"glMultiTexCoord1i", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord1i)},
    {"glMultiTexCoord1iv", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord1iv)},
    {"glMultiTexCoord1s", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord1s)},
    {"glMultiTexCoord1sv", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord1sv)},
    {"glMultiTexCoord2d", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord2d)},
    {"glMultiTexCoord2dv", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord2dv)},
    {"glMultiTexCoord2f", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord2f)},
    {"glMultiTexCoord2fv", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord2fv)},
    {"glMultiTexCoord2i", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord2i)},
    {"glMultiTexCoord2iv", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord2iv)},
    {"glMultiTexCoord2s", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord2s)},
    {"glMultiTexCoord2sv", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord2sv)},
    {"glMultiTexCoord3d", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord3d)},
    {"glMultiTexCoord3dv", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord3dv)},
    {"glMultiTexCoord3f", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord3f)},
    {"glMultiTexCoord3fv", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord3fv)},
    {"glMultiTexCoord3i", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord3i)},
    {"glMultiTexCoord3iv", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord3iv)},
    {"glMultiTexCoord3s", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord3s)},
    {"glMultiTexCoord3sv", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord3sv)},
    {"glMultiTexCoord4d", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord4d)},
    {"glMultiTexCoord4dv", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord4dv)},
    {"glMultiTexCoord4f", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord4f)},
    {"glMultiTexCoord4fv", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord4fv)},
    {"glMultiTexCoord4i", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord4i)},
    {"glMultiTexCoord4iv", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord4iv)},
    {"glMultiTexCoord4s", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord4s)},
    {"glMultiTexCoord4sv", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord4sv)},
    {"glLoadTransposeMatrixf", reinterpret_cast<__GLXextFuncPtr*>(&_glLoadTransposeMatrixf)},
    {"glLoadTransposeMatrixd", reinterpret_cast<__GLXextFuncPtr*>(&_glLoadTransposeMatrixd)},
    {"glMultTransposeMatrixf", reinterpret_cast<__GLXextFuncPtr*>(&_glMultTransposeMatrixf)},
    {"glMultTransposeMatrixd", reinterpret_cast<__GLXextFuncPtr*>(&_glMultTransposeMatrixd)},
    {"glBlendFuncSeparate", reinterpret_cast<__GLXextFuncPtr*>(&_glBlendFuncSeparate)},
    {"glMultiDrawArrays", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiDrawArrays)},
    {"glMultiDrawElements", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiDrawElements)},
    {"glPointParameterf", reinterpret_cast<__GLXextFuncPtr*>(&_glPointParameterf)},
    {"glPointParameterfv", reinterpret_cast<__GLXextFuncPtr*>(&_glPointParameterfv)},
    {"glPointParameteri", reinterpret_cast<__GLXextFuncPtr*>(&_glPointParameteri)},
    {"glPointParameteriv", reinterpret_cast<__GLXextFuncPtr*>(&_glPointParameteriv)},
    {"glFogCoordf", reinterpret_cast<__GLXextFuncPtr*>(&_glFogCoordf)},
    {"glFogCoordfv", reinterpret_cast<__GLXextFuncPtr*>(&_glFogCoordfv)},
    {"glFogCoordd", reinterpret_cast<__GLXextFuncPtr*>(&_glFogCoordd)},
    {"glFogCoorddv", reinterpret_cast<__GLXextFuncPtr*>(&_glFogCoorddv)},
    {"glFogCoordPointer", reinterpret_cast<__GLXextFuncPtr*>(&_glFogCoordPointer)},
    {"glSecondaryColor3b", reinterpret_cast<__GLXextFuncPtr*>(&_glSecondaryColor3b)},
    {"glSecondaryColor3bv", reinterpret_cast<__GLXextFuncPtr*>(&_glSecondaryColor3bv)},
    {"glSecondaryColor3d", reinterpret_cast<__GLXextFuncPtr*>(&_glSecondaryColor3d)},
    {"glSecondaryColor3dv", reinterpret_cast<__GLXextFuncPtr*>(&_glSecondaryColor3dv)},
    {"glSecondaryColor3f", reinterpret_cast<__GLXextFuncPtr*>(&_glSecondaryColor3f)},
    {"glSecondaryColor3fv", reinterpret_cast<__GLXextFuncPtr*>(&_glSecondaryColor3fv)},
    {"glSecondaryColor3i", reinterpret_cast<__GLXextFuncPtr*>(&_glSecondaryColor3i)},
    {"glSecondaryColor3iv", reinterpret_cast<__GLXextFuncPtr*>(&_glSecondaryColor3iv)},
    {"glSecondaryColor3s", reinterpret_cast<__GLXextFuncPtr*>(&_glSecondaryColor3s)},
    {"glSecondaryColor3sv", reinterpret_cast<__GLXextFuncPtr*>(&_glSecondaryColor3sv)},
    {"glSecondaryColor3ub", reinterpret_cast<__GLXextFuncPtr*>(&_glSecondaryColor3ub)},
    {"glSecondaryColor3ubv", reinterpret_cast<__GLXextFuncPtr*>(&_glSecondaryColor3ubv)},
    {"glSecondaryColor3ui", reinterpret_cast<__GLXextFuncPtr*>(&_glSecondaryColor3ui)},
    {"glSecondaryColor3uiv", reinterpret_cast<__GLXextFuncPtr*>(&_glSecondaryColor3uiv)},
    {"glSecondaryColor3us", reinterpret_cast<__GLXextFuncPtr*>(&_glSecondaryColor3us)},
    {"glSecondaryColor3usv", reinterpret_cast<__GLXextFuncPtr*>(&_glSecondaryColor3usv)},
    {"glSecondaryColorPointer", reinterpret_cast<__GLXextFuncPtr*>(&_glSecondaryColorPointer)},
    {"glWindowPos2d", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2d)},
    {"glWindowPos2dv", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2dv)},
    {"glWindowPos2f", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2f)},
    {"glWindowPos2fv", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2fv)},
    {"glWindowPos2i", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2i)},
    {"glWindowPos2iv", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2iv)},
    {"glWindowPos2s", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2s)},
    {"glWindowPos2sv", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2sv)},
    {"glWindowPos3d", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3d)},
    {"glWindowPos3dv", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3dv)},
    {"glWindowPos3f", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3f)},
    {"glWindowPos3fv", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3fv)},
    {"glWindowPos3i", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3i)},
    {"glWindowPos3iv", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3iv)},
    {"glWindowPos3s", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3s)},
    {"glWindowPos3sv", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3sv)},
    {"glGenQueries", reinterpret_cast<__GLXextFuncPtr*>(&_glGenQueries)},
    {"glDeleteQueries", reinterpret_cast<__GLXextFuncPtr*>(&_glDeleteQueries)},
    {"glIsQuery", reinterpret_cast<__GLXextFuncPtr*>(&_glIsQuery)},
    {"glBeginQuery", reinterpret_cast<__GLXextFuncPtr*>(&_glBeginQuery)},
    {"glEndQuery", reinterpret_cast<__GLXextFuncPtr*>(&_glEndQuery)},
    {"glGetQueryiv", reinterpret_cast<__GLXextFuncPtr*>(&_glGetQueryiv)},
    {"glGetQueryObjectiv", reinterpret_cast<__GLXextFuncPtr*>(&_glGetQueryObjectiv)},
    {"glGetQueryObjectuiv", reinterpret_cast<__GLXextFuncPtr*>(&_glGetQueryObjectuiv)},
    {"glBindBuffer", reinterpret_cast<__GLXextFuncPtr*>(&_glBindBuffer)},
    {"glDeleteBuffers", reinterpret_cast<__GLXextFuncPtr*>(&_glDeleteBuffers)},
    {"glGenBuffers", reinterpret_cast<__GLXextFuncPtr*>(&_glGenBuffers)},
    {"glIsBuffer", reinterpret_cast<__GLXextFuncPtr*>(&_glIsBuffer)},
    {"glBufferData", reinterpret_cast<__GLXextFuncPtr*>(&_glBufferData)},
    {"glBufferSubData", reinterpret_cast<__GLXextFuncPtr*>(&_glBufferSubData)},
    {"glGetBufferSubData", reinterpret_cast<__GLXextFuncPtr*>(&_glGetBufferSubData)},
    {"glMapBuffer", reinterpret_cast<__GLXextFuncPtr*>(&_glMapBuffer)},
    {"glUnmapBuffer", reinterpret_cast<__GLXextFuncPtr*>(&_glUnmapBuffer)},
    {"glGetBufferParameteriv", reinterpret_cast<__GLXextFuncPtr*>(&_glGetBufferParameteriv)},
    {"glGetBufferPointerv", reinterpret_cast<__GLXextFuncPtr*>(&_glGetBufferPointerv)},
    {"glBlendEquationSeparate", reinterpret_cast<__GLXextFuncPtr*>(&_glBlendEquationSeparate)},
    {"glDrawBuffers", reinterpret_cast<__GLXextFuncPtr*>(&_glDrawBuffers)},
    {"glStencilOpSeparate", reinterpret_cast<__GLXextFuncPtr*>(&_glStencilOpSeparate)},
    {"glStencilFuncSeparate", reinterpret_cast<__GLXextFuncPtr*>(&_glStencilFuncSeparate)},
    {"glStencilMaskSeparate", reinterpret_cast<__GLXextFuncPtr*>(&_glStencilMaskSeparate)},
    {"glAttachShader", reinterpret_cast<__GLXextFuncPtr*>(&_glAttachShader)},
    {"glBindAttribLocation", reinterpret_cast<__GLXextFuncPtr*>(&_glBindAttribLocation)},
    {"glCompileShader", reinterpret_cast<__GLXextFuncPtr*>(&_glCompileShader)},
    {"glCreateProgram", reinterpret_cast<__GLXextFuncPtr*>(&_glCreateProgram)},
    {"glCreateShader", reinterpret_cast<__GLXextFuncPtr*>(&_glCreateShader)},
    {"glDeleteProgram", reinterpret_cast<__GLXextFuncPtr*>(&_glDeleteProgram)},
    {"glDeleteShader", reinterpret_cast<__GLXextFuncPtr*>(&_glDeleteShader)},
    {"glDetachShader", reinterpret_cast<__GLXextFuncPtr*>(&_glDetachShader)},
    {"glDisableVertexAttribArray", reinterpret_cast<__GLXextFuncPtr*>(&_glDisableVertexAttribArray)},
    {"glEnableVertexAttribArray", reinterpret_cast<__GLXextFuncPtr*>(&_glEnableVertexAttribArray)},
    {"glGetActiveAttrib", reinterpret_cast<__GLXextFuncPtr*>(&_glGetActiveAttrib)},
    {"glGetActiveUniform", reinterpret_cast<__GLXextFuncPtr*>(&_glGetActiveUniform)},
    {"glGetAttachedShaders", reinterpret_cast<__GLXextFuncPtr*>(&_glGetAttachedShaders)},
    {"glGetAttribLocation", reinterpret_cast<__GLXextFuncPtr*>(&_glGetAttribLocation)},
    {"glGetProgramiv", reinterpret_cast<__GLXextFuncPtr*>(&_glGetProgramiv)},
    {"glGetProgramInfoLog", reinterpret_cast<__GLXextFuncPtr*>(&_glGetProgramInfoLog)},
    {"glGetShaderiv", reinterpret_cast<__GLXextFuncPtr*>(&_glGetShaderiv)},
    {"glGetShaderInfoLog", reinterpret_cast<__GLXextFuncPtr*>(&_glGetShaderInfoLog)},
    {"glGetShaderSource", reinterpret_cast<__GLXextFuncPtr*>(&_glGetShaderSource)},
    {"glGetUniformLocation", reinterpret_cast<__GLXextFuncPtr*>(&_glGetUniformLocation)},
    {"glGetUniformfv", reinterpret_cast<__GLXextFuncPtr*>(&_glGetUniformfv)},
    {"glGetUniformiv", reinterpret_cast<__GLXextFuncPtr*>(&_glGetUniformiv)},
    {"glGetVertexAttribdv", reinterpret_cast<__GLXextFuncPtr*>(&_glGetVertexAttribdv)},
    {"glGetVertexAttribfv", reinterpret_cast<__GLXextFuncPtr*>(&_glGetVertexAttribfv)},
    {"glGetVertexAttribiv", reinterpret_cast<__GLXextFuncPtr*>(&_glGetVertexAttribiv)},
    {"glGetVertexAttribPointerv", reinterpret_cast<__GLXextFuncPtr*>(&_glGetVertexAttribPointerv)},
    {"glIsProgram", reinterpret_cast<__GLXextFuncPtr*>(&_glIsProgram)},
    {"glIsShader", reinterpret_cast<__GLXextFuncPtr*>(&_glIsShader)},
    {"glLinkProgram", reinterpret_cast<__GLXextFuncPtr*>(&_glLinkProgram)},
    {"glShaderSource", reinterpret_cast<__GLXextFuncPtr*>(&_glShaderSource)},
    {"glUseProgram", reinterpret_cast<__GLXextFuncPtr*>(&_glUseProgram)},
    {"glUniform1f", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform1f)},
    {"glUniform2f", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform2f)},
    {"glUniform3f", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform3f)},
    {"glUniform4f", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform4f)},
    {"glUniform1i", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform1i)},
    {"glUniform2i", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform2i)},
    {"glUniform3i", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform3i)},
    {"glUniform4i", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform4i)},
    {"glUniform1fv", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform1fv)},
    {"glUniform2fv", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform2fv)},
    {"glUniform3fv", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform3fv)},
    {"glUniform4fv", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform4fv)},
    {"glUniform1iv", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform1iv)},
    {"glUniform2iv", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform2iv)},
    {"glUniform3iv", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform3iv)},
    {"glUniform4iv", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform4iv)},
    {"glUniformMatrix2fv", reinterpret_cast<__GLXextFuncPtr*>(&_glUniformMatrix2fv)},
    {"glUniformMatrix3fv", reinterpret_cast<__GLXextFuncPtr*>(&_glUniformMatrix3fv)},
    {"glUniformMatrix4fv", reinterpret_cast<__GLXextFuncPtr*>(&_glUniformMatrix4fv)},
    {"glValidateProgram", reinterpret_cast<__GLXextFuncPtr*>(&_glValidateProgram)},
    {"glVertexAttrib1d", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib1d)},
    {"glVertexAttrib1dv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib1dv)},
    {"glVertexAttrib1f", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib1f)},
    {"glVertexAttrib1fv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib1fv)},
    {"glVertexAttrib1s", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib1s)},
    {"glVertexAttrib1sv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib1sv)},
    {"glVertexAttrib2d", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib2d)},
    {"glVertexAttrib2dv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib2dv)},
    {"glVertexAttrib2f", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib2f)},
    {"glVertexAttrib2fv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib2fv)},
    {"glVertexAttrib2s", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib2s)},
    {"glVertexAttrib2sv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib2sv)},
    {"glVertexAttrib3d", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib3d)},
    {"glVertexAttrib3dv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib3dv)},
    {"glVertexAttrib3f", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib3f)},
    {"glVertexAttrib3fv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib3fv)},
    {"glVertexAttrib3s", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib3s)},
    {"glVertexAttrib3sv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib3sv)},
    {"glVertexAttrib4Nbv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4Nbv)},
    {"glVertexAttrib4Niv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4Niv)},
    {"glVertexAttrib4Nsv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4Nsv)},
    {"glVertexAttrib4Nub", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4Nub)},
    {"glVertexAttrib4Nubv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4Nubv)},
    {"glVertexAttrib4Nuiv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4Nuiv)},
    {"glVertexAttrib4Nusv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4Nusv)},
    {"glVertexAttrib4bv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4bv)},
    {"glVertexAttrib4d", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4d)},
    {"glVertexAttrib4dv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4dv)},
    {"glVertexAttrib4f", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4f)},
    {"glVertexAttrib4fv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4fv)},
    {"glVertexAttrib4iv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4iv)},
    {"glVertexAttrib4s", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4s)},
    {"glVertexAttrib4sv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4sv)},
    {"glVertexAttrib4ubv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4ubv)},
    {"glVertexAttrib4uiv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4uiv)},
    {"glVertexAttrib4usv", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4usv)},
    {"glVertexAttribPointer", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttribPointer)},
    {"glActiveTextureARB", reinterpret_cast<__GLXextFuncPtr*>(&_glActiveTextureARB)},
    {"glClientActiveTextureARB", reinterpret_cast<__GLXextFuncPtr*>(&_glClientActiveTextureARB)},
    {"glMultiTexCoord1dARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord1dARB)},
    {"glMultiTexCoord1dvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord1dvARB)},
    {"glMultiTexCoord1fARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord1fARB)},
    {"glMultiTexCoord1fvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord1fvARB)},
    {"glMultiTexCoord1iARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord1iARB)},
    {"glMultiTexCoord1ivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord1ivARB)},
    {"glMultiTexCoord1sARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord1sARB)},
    {"glMultiTexCoord1svARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord1svARB)},
    {"glMultiTexCoord2dARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord2dARB)},
    {"glMultiTexCoord2dvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord2dvARB)},
    {"glMultiTexCoord2fARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord2fARB)},
    {"glMultiTexCoord2fvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord2fvARB)},
    {"glMultiTexCoord2iARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord2iARB)},
    {"glMultiTexCoord2ivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord2ivARB)},
    {"glMultiTexCoord2sARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord2sARB)},
    {"glMultiTexCoord2svARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord2svARB)},
    {"glMultiTexCoord3dARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord3dARB)},
    {"glMultiTexCoord3dvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord3dvARB)},
    {"glMultiTexCoord3fARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord3fARB)},
    {"glMultiTexCoord3fvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord3fvARB)},
    {"glMultiTexCoord3iARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord3iARB)},
    {"glMultiTexCoord3ivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord3ivARB)},
    {"glMultiTexCoord3sARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord3sARB)},
    {"glMultiTexCoord3svARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord3svARB)},
    {"glMultiTexCoord4dARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord4dARB)},
    {"glMultiTexCoord4dvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord4dvARB)},
    {"glMultiTexCoord4fARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord4fARB)},
    {"glMultiTexCoord4fvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord4fvARB)},
    {"glMultiTexCoord4iARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord4iARB)},
    {"glMultiTexCoord4ivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord4ivARB)},
    {"glMultiTexCoord4sARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord4sARB)},
    {"glMultiTexCoord4svARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord4svARB)},
    {"glLoadTransposeMatrixfARB", reinterpret_cast<__GLXextFuncPtr*>(&_glLoadTransposeMatrixfARB)},
    {"glLoadTransposeMatrixdARB", reinterpret_cast<__GLXextFuncPtr*>(&_glLoadTransposeMatrixdARB)},
    {"glMultTransposeMatrixfARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultTransposeMatrixfARB)},
    {"glMultTransposeMatrixdARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMultTransposeMatrixdARB)},
    {"glSampleCoverageARB", reinterpret_cast<__GLXextFuncPtr*>(&_glSampleCoverageARB)},
    {"glCompressedTexImage3DARB", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedTexImage3DARB)},
    {"glCompressedTexImage2DARB", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedTexImage2DARB)},
    {"glCompressedTexImage1DARB", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedTexImage1DARB)},
    {"glCompressedTexSubImage3DARB", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedTexSubImage3DARB)},
    {"glCompressedTexSubImage2DARB", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedTexSubImage2DARB)},
    {"glCompressedTexSubImage1DARB", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedTexSubImage1DARB)},
    {"glGetCompressedTexImageARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetCompressedTexImageARB)},
    {"glPointParameterfARB", reinterpret_cast<__GLXextFuncPtr*>(&_glPointParameterfARB)},
    {"glPointParameterfvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glPointParameterfvARB)},
    {"glWeightbvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWeightbvARB)},
    {"glWeightsvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWeightsvARB)},
    {"glWeightivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWeightivARB)},
    {"glWeightfvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWeightfvARB)},
    {"glWeightdvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWeightdvARB)},
    {"glWeightubvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWeightubvARB)},
    {"glWeightusvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWeightusvARB)},
    {"glWeightuivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWeightuivARB)},
    {"glWeightPointerARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWeightPointerARB)},
    {"glVertexBlendARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexBlendARB)},
    {"glCurrentPaletteMatrixARB", reinterpret_cast<__GLXextFuncPtr*>(&_glCurrentPaletteMatrixARB)},
    {"glMatrixIndexubvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixIndexubvARB)},
    {"glMatrixIndexusvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixIndexusvARB)},
    {"glMatrixIndexuivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixIndexuivARB)},
    {"glMatrixIndexPointerARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixIndexPointerARB)},
    {"glWindowPos2dARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2dARB)},
    {"glWindowPos2dvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2dvARB)},
    {"glWindowPos2fARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2fARB)},
    {"glWindowPos2fvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2fvARB)},
    {"glWindowPos2iARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2iARB)},
    {"glWindowPos2ivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2ivARB)},
    {"glWindowPos2sARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2sARB)},
    {"glWindowPos2svARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2svARB)},
    {"glWindowPos3dARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3dARB)},
    {"glWindowPos3dvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3dvARB)},
    {"glWindowPos3fARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3fARB)},
    {"glWindowPos3fvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3fvARB)},
    {"glWindowPos3iARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3iARB)},
    {"glWindowPos3ivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3ivARB)},
    {"glWindowPos3sARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3sARB)},
    {"glWindowPos3svARB", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3svARB)},
    {"glVertexAttrib1dARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib1dARB)},
    {"glVertexAttrib1dvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib1dvARB)},
    {"glVertexAttrib1fARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib1fARB)},
    {"glVertexAttrib1fvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib1fvARB)},
    {"glVertexAttrib1sARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib1sARB)},
    {"glVertexAttrib1svARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib1svARB)},
    {"glVertexAttrib2dARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib2dARB)},
    {"glVertexAttrib2dvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib2dvARB)},
    {"glVertexAttrib2fARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib2fARB)},
    {"glVertexAttrib2fvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib2fvARB)},
    {"glVertexAttrib2sARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib2sARB)},
    {"glVertexAttrib2svARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib2svARB)},
    {"glVertexAttrib3dARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib3dARB)},
    {"glVertexAttrib3dvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib3dvARB)},
    {"glVertexAttrib3fARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib3fARB)},
    {"glVertexAttrib3fvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib3fvARB)},
    {"glVertexAttrib3sARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib3sARB)},
    {"glVertexAttrib3svARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib3svARB)},
    {"glVertexAttrib4NbvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4NbvARB)},
    {"glVertexAttrib4NivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4NivARB)},
    {"glVertexAttrib4NsvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4NsvARB)},
    {"glVertexAttrib4NubARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4NubARB)},
    {"glVertexAttrib4NubvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4NubvARB)},
    {"glVertexAttrib4NuivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4NuivARB)},
    {"glVertexAttrib4NusvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4NusvARB)},
    {"glVertexAttrib4bvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4bvARB)},
    {"glVertexAttrib4dARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4dARB)},
    {"glVertexAttrib4dvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4dvARB)},
    {"glVertexAttrib4fARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4fARB)},
    {"glVertexAttrib4fvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4fvARB)},
    {"glVertexAttrib4ivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4ivARB)},
    {"glVertexAttrib4sARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4sARB)},
    {"glVertexAttrib4svARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4svARB)},
    {"glVertexAttrib4ubvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4ubvARB)},
    {"glVertexAttrib4uivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4uivARB)},
    {"glVertexAttrib4usvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4usvARB)},
    {"glVertexAttribPointerARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttribPointerARB)},
    {"glEnableVertexAttribArrayARB", reinterpret_cast<__GLXextFuncPtr*>(&_glEnableVertexAttribArrayARB)},
    {"glDisableVertexAttribArrayARB", reinterpret_cast<__GLXextFuncPtr*>(&_glDisableVertexAttribArrayARB)},
    {"glGetVertexAttribdvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetVertexAttribdvARB)},
    {"glGetVertexAttribfvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetVertexAttribfvARB)},
    {"glGetVertexAttribivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetVertexAttribivARB)},
    {"glGetVertexAttribPointervARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetVertexAttribPointervARB)},
    {"glBindBufferARB", reinterpret_cast<__GLXextFuncPtr*>(&_glBindBufferARB)},
    {"glDeleteBuffersARB", reinterpret_cast<__GLXextFuncPtr*>(&_glDeleteBuffersARB)},
    {"glGenBuffersARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGenBuffersARB)},
    {"glIsBufferARB", reinterpret_cast<__GLXextFuncPtr*>(&_glIsBufferARB)},
    {"glBufferDataARB", reinterpret_cast<__GLXextFuncPtr*>(&_glBufferDataARB)},
    {"glBufferSubDataARB", reinterpret_cast<__GLXextFuncPtr*>(&_glBufferSubDataARB)},
    {"glGetBufferSubDataARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetBufferSubDataARB)},
    {"glMapBufferARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMapBufferARB)},
    {"glUnmapBufferARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUnmapBufferARB)},
    {"glGetBufferParameterivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetBufferParameterivARB)},
    {"glGetBufferPointervARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetBufferPointervARB)},
    {"glGenQueriesARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGenQueriesARB)},
    {"glDeleteQueriesARB", reinterpret_cast<__GLXextFuncPtr*>(&_glDeleteQueriesARB)},
    {"glIsQueryARB", reinterpret_cast<__GLXextFuncPtr*>(&_glIsQueryARB)},
    {"glBeginQueryARB", reinterpret_cast<__GLXextFuncPtr*>(&_glBeginQueryARB)},
    {"glEndQueryARB", reinterpret_cast<__GLXextFuncPtr*>(&_glEndQueryARB)},
    {"glGetQueryivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetQueryivARB)},
    {"glGetQueryObjectivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetQueryObjectivARB)},
    {"glGetQueryObjectuivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetQueryObjectuivARB)},
    {"glDeleteObjectARB", reinterpret_cast<__GLXextFuncPtr*>(&_glDeleteObjectARB)},
    {"glGetHandleARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetHandleARB)},
    {"glDetachObjectARB", reinterpret_cast<__GLXextFuncPtr*>(&_glDetachObjectARB)},
    {"glCreateShaderObjectARB", reinterpret_cast<__GLXextFuncPtr*>(&_glCreateShaderObjectARB)},
    {"glShaderSourceARB", reinterpret_cast<__GLXextFuncPtr*>(&_glShaderSourceARB)},
    {"glCompileShaderARB", reinterpret_cast<__GLXextFuncPtr*>(&_glCompileShaderARB)},
    {"glCreateProgramObjectARB", reinterpret_cast<__GLXextFuncPtr*>(&_glCreateProgramObjectARB)},
    {"glAttachObjectARB", reinterpret_cast<__GLXextFuncPtr*>(&_glAttachObjectARB)},
    {"glLinkProgramARB", reinterpret_cast<__GLXextFuncPtr*>(&_glLinkProgramARB)},
    {"glUseProgramObjectARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUseProgramObjectARB)},
    {"glValidateProgramARB", reinterpret_cast<__GLXextFuncPtr*>(&_glValidateProgramARB)},
    {"glUniform1fARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform1fARB)},
    {"glUniform2fARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform2fARB)},
    {"glUniform3fARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform3fARB)},
    {"glUniform4fARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform4fARB)},
    {"glUniform1iARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform1iARB)},
    {"glUniform2iARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform2iARB)},
    {"glUniform3iARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform3iARB)},
    {"glUniform4iARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform4iARB)},
    {"glUniform1fvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform1fvARB)},
    {"glUniform2fvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform2fvARB)},
    {"glUniform3fvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform3fvARB)},
    {"glUniform4fvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform4fvARB)},
    {"glUniform1ivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform1ivARB)},
    {"glUniform2ivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform2ivARB)},
    {"glUniform3ivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform3ivARB)},
    {"glUniform4ivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUniform4ivARB)},
    {"glUniformMatrix2fvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUniformMatrix2fvARB)},
    {"glUniformMatrix3fvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUniformMatrix3fvARB)},
    {"glUniformMatrix4fvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUniformMatrix4fvARB)},
    {"glGetObjectParameterfvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetObjectParameterfvARB)},
    {"glGetObjectParameterivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetObjectParameterivARB)},
    {"glGetInfoLogARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetInfoLogARB)},
    {"glGetAttachedObjectsARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetAttachedObjectsARB)},
    {"glGetUniformLocationARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetUniformLocationARB)},
    {"glGetActiveUniformARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetActiveUniformARB)},
    {"glGetUniformfvARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetUniformfvARB)},
    {"glGetUniformivARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetUniformivARB)},
    {"glGetShaderSourceARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetShaderSourceARB)},
    {"glBindAttribLocationARB", reinterpret_cast<__GLXextFuncPtr*>(&_glBindAttribLocationARB)},
    {"glGetActiveAttribARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetActiveAttribARB)},
    {"glGetAttribLocationARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetAttribLocationARB)},
    {"glDrawBuffersARB", reinterpret_cast<__GLXextFuncPtr*>(&_glDrawBuffersARB)},
    {"glPrimitiveBoundingBoxARB", reinterpret_cast<__GLXextFuncPtr*>(&_glPrimitiveBoundingBoxARB)},
    {"glGetTextureHandleARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetTextureHandleARB)},
    {"glGetTextureSamplerHandleARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetTextureSamplerHandleARB)},
    {"glMakeTextureHandleResidentARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMakeTextureHandleResidentARB)},
    {"glMakeTextureHandleNonResidentARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMakeTextureHandleNonResidentARB)},
    {"glGetImageHandleARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetImageHandleARB)},
    {"glMakeImageHandleResidentARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMakeImageHandleResidentARB)},
    {"glMakeImageHandleNonResidentARB", reinterpret_cast<__GLXextFuncPtr*>(&_glMakeImageHandleNonResidentARB)},
    {"glUniformHandleui64ARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUniformHandleui64ARB)},
    {"glUniformHandleui64vARB", reinterpret_cast<__GLXextFuncPtr*>(&_glUniformHandleui64vARB)},
    {"glProgramUniformHandleui64ARB", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniformHandleui64ARB)},
    {"glProgramUniformHandleui64vARB", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniformHandleui64vARB)},
    {"glIsTextureHandleResidentARB", reinterpret_cast<__GLXextFuncPtr*>(&_glIsTextureHandleResidentARB)},
    {"glIsImageHandleResidentARB", reinterpret_cast<__GLXextFuncPtr*>(&_glIsImageHandleResidentARB)},
    {"glVertexAttribL1ui64ARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttribL1ui64ARB)},
    {"glVertexAttribL1ui64vARB", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttribL1ui64vARB)},
    {"glGetVertexAttribLui64vARB", reinterpret_cast<__GLXextFuncPtr*>(&_glGetVertexAttribLui64vARB)},
    {"glCreateSyncFromCLeventARB", reinterpret_cast<__GLXextFuncPtr*>(&_glCreateSyncFromCLeventARB)},
    {"glDispatchComputeGroupSizeARB", reinterpret_cast<__GLXextFuncPtr*>(&_glDispatchComputeGroupSizeARB)},
    {"glClampColorARB", reinterpret_cast<__GLXextFuncPtr*>(&_glClampColorARB)},
    {"glEGLImageTargetTexStorageEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glEGLImageTargetTexStorageEXT)},
    {"glEGLImageTargetTextureStorageEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glEGLImageTargetTextureStorageEXT)},
    {"glUniformBufferEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glUniformBufferEXT)},
    {"glGetUniformBufferSizeEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetUniformBufferSizeEXT)},
    {"glGetUniformOffsetEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetUniformOffsetEXT)},
    {"glBlendColorEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glBlendColorEXT)},
    {"glBlendEquationSeparateEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glBlendEquationSeparateEXT)},
    {"glBlendFuncSeparateEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glBlendFuncSeparateEXT)},
    {"glBlendEquationEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glBlendEquationEXT)},
    {"glColorSubTableEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glColorSubTableEXT)},
    {"glCopyColorSubTableEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyColorSubTableEXT)},
    {"glLockArraysEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glLockArraysEXT)},
    {"glUnlockArraysEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glUnlockArraysEXT)},
    {"glConvolutionFilter1DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glConvolutionFilter1DEXT)},
    {"glConvolutionFilter2DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glConvolutionFilter2DEXT)},
    {"glConvolutionParameterfEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glConvolutionParameterfEXT)},
    {"glConvolutionParameterfvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glConvolutionParameterfvEXT)},
    {"glConvolutionParameteriEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glConvolutionParameteriEXT)},
    {"glConvolutionParameterivEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glConvolutionParameterivEXT)},
    {"glCopyConvolutionFilter1DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyConvolutionFilter1DEXT)},
    {"glCopyConvolutionFilter2DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyConvolutionFilter2DEXT)},
    {"glGetConvolutionFilterEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetConvolutionFilterEXT)},
    {"glGetConvolutionParameterfvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetConvolutionParameterfvEXT)},
    {"glGetConvolutionParameterivEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetConvolutionParameterivEXT)},
    {"glGetSeparableFilterEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetSeparableFilterEXT)},
    {"glSeparableFilter2DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glSeparableFilter2DEXT)},
    {"glTangent3bEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glTangent3bEXT)},
    {"glTangent3bvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glTangent3bvEXT)},
    {"glTangent3dEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glTangent3dEXT)},
    {"glTangent3dvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glTangent3dvEXT)},
    {"glTangent3fEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glTangent3fEXT)},
    {"glTangent3fvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glTangent3fvEXT)},
    {"glTangent3iEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glTangent3iEXT)},
    {"glTangent3ivEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glTangent3ivEXT)},
    {"glTangent3sEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glTangent3sEXT)},
    {"glTangent3svEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glTangent3svEXT)},
    {"glBinormal3bEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glBinormal3bEXT)},
    {"glBinormal3bvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glBinormal3bvEXT)},
    {"glBinormal3dEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glBinormal3dEXT)},
    {"glBinormal3dvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glBinormal3dvEXT)},
    {"glBinormal3fEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glBinormal3fEXT)},
    {"glBinormal3fvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glBinormal3fvEXT)},
    {"glBinormal3iEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glBinormal3iEXT)},
    {"glBinormal3ivEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glBinormal3ivEXT)},
    {"glBinormal3sEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glBinormal3sEXT)},
    {"glBinormal3svEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glBinormal3svEXT)},
    {"glTangentPointerEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glTangentPointerEXT)},
    {"glBinormalPointerEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glBinormalPointerEXT)},
    {"glCopyTexImage1DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyTexImage1DEXT)},
    {"glCopyTexImage2DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyTexImage2DEXT)},
    {"glCopyTexSubImage1DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyTexSubImage1DEXT)},
    {"glCopyTexSubImage2DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyTexSubImage2DEXT)},
    {"glCopyTexSubImage3DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyTexSubImage3DEXT)},
    {"glCullParameterdvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCullParameterdvEXT)},
    {"glCullParameterfvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCullParameterfvEXT)},
    {"glLabelObjectEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glLabelObjectEXT)},
    {"glGetObjectLabelEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetObjectLabelEXT)},
    {"glInsertEventMarkerEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glInsertEventMarkerEXT)},
    {"glPushGroupMarkerEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glPushGroupMarkerEXT)},
    {"glPopGroupMarkerEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glPopGroupMarkerEXT)},
    {"glDepthBoundsEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glDepthBoundsEXT)},
    {"glMatrixLoadfEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixLoadfEXT)},
    {"glMatrixLoaddEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixLoaddEXT)},
    {"glMatrixMultfEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixMultfEXT)},
    {"glMatrixMultdEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixMultdEXT)},
    {"glMatrixLoadIdentityEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixLoadIdentityEXT)},
    {"glMatrixRotatefEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixRotatefEXT)},
    {"glMatrixRotatedEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixRotatedEXT)},
    {"glMatrixScalefEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixScalefEXT)},
    {"glMatrixScaledEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixScaledEXT)},
    {"glMatrixTranslatefEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixTranslatefEXT)},
    {"glMatrixTranslatedEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixTranslatedEXT)},
    {"glMatrixFrustumEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixFrustumEXT)},
    {"glMatrixOrthoEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixOrthoEXT)},
    {"glMatrixPopEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixPopEXT)},
    {"glMatrixPushEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixPushEXT)},
    {"glClientAttribDefaultEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glClientAttribDefaultEXT)},
    {"glPushClientAttribDefaultEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glPushClientAttribDefaultEXT)},
    {"glTextureParameterfEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glTextureParameterfEXT)},
    {"glTextureParameterfvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glTextureParameterfvEXT)},
    {"glTextureParameteriEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glTextureParameteriEXT)},
    {"glTextureParameterivEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glTextureParameterivEXT)},
    {"glTextureImage1DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glTextureImage1DEXT)},
    {"glTextureImage2DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glTextureImage2DEXT)},
    {"glTextureSubImage1DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glTextureSubImage1DEXT)},
    {"glTextureSubImage2DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glTextureSubImage2DEXT)},
    {"glCopyTextureImage1DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyTextureImage1DEXT)},
    {"glCopyTextureImage2DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyTextureImage2DEXT)},
    {"glCopyTextureSubImage1DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyTextureSubImage1DEXT)},
    {"glCopyTextureSubImage2DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyTextureSubImage2DEXT)},
    {"glGetTextureImageEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetTextureImageEXT)},
    {"glGetTextureParameterfvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetTextureParameterfvEXT)},
    {"glGetTextureParameterivEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetTextureParameterivEXT)},
    {"glGetTextureLevelParameterfvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetTextureLevelParameterfvEXT)},
    {"glGetTextureLevelParameterivEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetTextureLevelParameterivEXT)},
    {"glTextureImage3DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glTextureImage3DEXT)},
    {"glTextureSubImage3DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glTextureSubImage3DEXT)},
    {"glCopyTextureSubImage3DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyTextureSubImage3DEXT)},
    {"glBindMultiTextureEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glBindMultiTextureEXT)},
    {"glMultiTexCoordPointerEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoordPointerEXT)},
    {"glMultiTexEnvfEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexEnvfEXT)},
    {"glMultiTexEnvfvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexEnvfvEXT)},
    {"glMultiTexEnviEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexEnviEXT)},
    {"glMultiTexEnvivEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexEnvivEXT)},
    {"glMultiTexGendEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexGendEXT)},
    {"glMultiTexGendvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexGendvEXT)},
    {"glMultiTexGenfEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexGenfEXT)},
    {"glMultiTexGenfvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexGenfvEXT)},
    {"glMultiTexGeniEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexGeniEXT)},
    {"glMultiTexGenivEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexGenivEXT)},
    {"glGetMultiTexEnvfvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetMultiTexEnvfvEXT)},
    {"glGetMultiTexEnvivEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetMultiTexEnvivEXT)},
    {"glGetMultiTexGendvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetMultiTexGendvEXT)},
    {"glGetMultiTexGenfvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetMultiTexGenfvEXT)},
    {"glGetMultiTexGenivEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetMultiTexGenivEXT)},
    {"glMultiTexParameteriEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexParameteriEXT)},
    {"glMultiTexParameterivEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexParameterivEXT)},
    {"glMultiTexParameterfEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexParameterfEXT)},
    {"glMultiTexParameterfvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexParameterfvEXT)},
    {"glMultiTexImage1DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexImage1DEXT)},
    {"glMultiTexImage2DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexImage2DEXT)},
    {"glMultiTexSubImage1DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexSubImage1DEXT)},
    {"glMultiTexSubImage2DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexSubImage2DEXT)},
    {"glCopyMultiTexImage1DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyMultiTexImage1DEXT)},
    {"glCopyMultiTexImage2DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyMultiTexImage2DEXT)},
    {"glCopyMultiTexSubImage1DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyMultiTexSubImage1DEXT)},
    {"glCopyMultiTexSubImage2DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyMultiTexSubImage2DEXT)},
    {"glGetMultiTexImageEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetMultiTexImageEXT)},
    {"glGetMultiTexParameterfvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetMultiTexParameterfvEXT)},
    {"glGetMultiTexParameterivEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetMultiTexParameterivEXT)},
    {"glGetMultiTexLevelParameterfvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetMultiTexLevelParameterfvEXT)},
    {"glGetMultiTexLevelParameterivEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetMultiTexLevelParameterivEXT)},
    {"glMultiTexImage3DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexImage3DEXT)},
    {"glMultiTexSubImage3DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexSubImage3DEXT)},
    {"glCopyMultiTexSubImage3DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyMultiTexSubImage3DEXT)},
    {"glEnableClientStateIndexedEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glEnableClientStateIndexedEXT)},
    {"glDisableClientStateIndexedEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glDisableClientStateIndexedEXT)},
    {"glGetFloatIndexedvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetFloatIndexedvEXT)},
    {"glGetDoubleIndexedvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetDoubleIndexedvEXT)},
    {"glGetPointerIndexedvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetPointerIndexedvEXT)},
    {"glEnableIndexedEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glEnableIndexedEXT)},
    {"glDisableIndexedEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glDisableIndexedEXT)},
    {"glIsEnabledIndexedEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glIsEnabledIndexedEXT)},
    {"glGetIntegerIndexedvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetIntegerIndexedvEXT)},
    {"glGetBooleanIndexedvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetBooleanIndexedvEXT)},
    {"glCompressedTextureImage3DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedTextureImage3DEXT)},
    {"glCompressedTextureImage2DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedTextureImage2DEXT)},
    {"glCompressedTextureImage1DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedTextureImage1DEXT)},
    {"glCompressedTextureSubImage3DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedTextureSubImage3DEXT)},
    {"glCompressedTextureSubImage2DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedTextureSubImage2DEXT)},
    {"glCompressedTextureSubImage1DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedTextureSubImage1DEXT)},
    {"glGetCompressedTextureImageEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetCompressedTextureImageEXT)},
    {"glCompressedMultiTexImage3DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedMultiTexImage3DEXT)},
    {"glCompressedMultiTexImage2DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedMultiTexImage2DEXT)},
    {"glCompressedMultiTexImage1DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedMultiTexImage1DEXT)},
    {"glCompressedMultiTexSubImage3DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedMultiTexSubImage3DEXT)},
    {"glCompressedMultiTexSubImage2DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedMultiTexSubImage2DEXT)},
    {"glCompressedMultiTexSubImage1DEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glCompressedMultiTexSubImage1DEXT)},
    {"glGetCompressedMultiTexImageEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetCompressedMultiTexImageEXT)},
    {"glMatrixLoadTransposefEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixLoadTransposefEXT)},
    {"glMatrixLoadTransposedEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixLoadTransposedEXT)},
    {"glMatrixMultTransposefEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixMultTransposefEXT)},
    {"glMatrixMultTransposedEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMatrixMultTransposedEXT)},
    {"glNamedBufferDataEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glNamedBufferDataEXT)},
    {"glNamedBufferSubDataEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glNamedBufferSubDataEXT)},
    {"glMapNamedBufferEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glMapNamedBufferEXT)},
    {"glUnmapNamedBufferEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glUnmapNamedBufferEXT)},
    {"glGetNamedBufferParameterivEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetNamedBufferParameterivEXT)},
    {"glGetNamedBufferPointervEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetNamedBufferPointervEXT)},
    {"glGetNamedBufferSubDataEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glGetNamedBufferSubDataEXT)},
    {"glProgramUniform1fEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniform1fEXT)},
    {"glProgramUniform2fEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniform2fEXT)},
    {"glProgramUniform3fEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniform3fEXT)},
    {"glProgramUniform4fEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniform4fEXT)},
    {"glProgramUniform1iEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniform1iEXT)},
    {"glProgramUniform2iEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniform2iEXT)},
    {"glProgramUniform3iEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniform3iEXT)},
    {"glProgramUniform4iEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniform4iEXT)},
    {"glProgramUniform1fvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniform1fvEXT)},
    {"glProgramUniform2fvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniform2fvEXT)},
    {"glProgramUniform3fvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniform3fvEXT)},
    {"glProgramUniform4fvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniform4fvEXT)},
    {"glProgramUniform1ivEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniform1ivEXT)},
    {"glProgramUniform2ivEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniform2ivEXT)},
    {"glProgramUniform3ivEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniform3ivEXT)},
    {"glProgramUniform4ivEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniform4ivEXT)},
    {"glProgramUniformMatrix2fvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniformMatrix2fvEXT)},
    {"glProgramUniformMatrix3fvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniformMatrix3fvEXT)},
    {"glProgramUniformMatrix4fvEXT", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniformMatrix4fvEXT)},
    {"glAlphaToCoverageDitherControlNV", reinterpret_cast<__GLXextFuncPtr*>(&_glAlphaToCoverageDitherControlNV)},
    {"glMultiDrawArraysIndirectBindlessNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiDrawArraysIndirectBindlessNV)},
    {"glMultiDrawElementsIndirectBindlessNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiDrawElementsIndirectBindlessNV)},
    {"glMultiDrawArraysIndirectBindlessCountNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiDrawArraysIndirectBindlessCountNV)},
    {"glMultiDrawElementsIndirectBindlessCountNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiDrawElementsIndirectBindlessCountNV)},
    {"glGetTextureHandleNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetTextureHandleNV)},
    {"glGetTextureSamplerHandleNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetTextureSamplerHandleNV)},
    {"glMakeTextureHandleResidentNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMakeTextureHandleResidentNV)},
    {"glMakeTextureHandleNonResidentNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMakeTextureHandleNonResidentNV)},
    {"glGetImageHandleNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetImageHandleNV)},
    {"glMakeImageHandleResidentNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMakeImageHandleResidentNV)},
    {"glMakeImageHandleNonResidentNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMakeImageHandleNonResidentNV)},
    {"glUniformHandleui64NV", reinterpret_cast<__GLXextFuncPtr*>(&_glUniformHandleui64NV)},
    {"glUniformHandleui64vNV", reinterpret_cast<__GLXextFuncPtr*>(&_glUniformHandleui64vNV)},
    {"glProgramUniformHandleui64NV", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniformHandleui64NV)},
    {"glProgramUniformHandleui64vNV", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramUniformHandleui64vNV)},
    {"glIsTextureHandleResidentNV", reinterpret_cast<__GLXextFuncPtr*>(&_glIsTextureHandleResidentNV)},
    {"glIsImageHandleResidentNV", reinterpret_cast<__GLXextFuncPtr*>(&_glIsImageHandleResidentNV)},
    {"glBlendParameteriNV", reinterpret_cast<__GLXextFuncPtr*>(&_glBlendParameteriNV)},
    {"glBlendBarrierNV", reinterpret_cast<__GLXextFuncPtr*>(&_glBlendBarrierNV)},
    {"glViewportPositionWScaleNV", reinterpret_cast<__GLXextFuncPtr*>(&_glViewportPositionWScaleNV)},
    {"glCreateStatesNV", reinterpret_cast<__GLXextFuncPtr*>(&_glCreateStatesNV)},
    {"glDeleteStatesNV", reinterpret_cast<__GLXextFuncPtr*>(&_glDeleteStatesNV)},
    {"glIsStateNV", reinterpret_cast<__GLXextFuncPtr*>(&_glIsStateNV)},
    {"glStateCaptureNV", reinterpret_cast<__GLXextFuncPtr*>(&_glStateCaptureNV)},
    {"glGetCommandHeaderNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetCommandHeaderNV)},
    {"glGetStageIndexNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetStageIndexNV)},
    {"glDrawCommandsNV", reinterpret_cast<__GLXextFuncPtr*>(&_glDrawCommandsNV)},
    {"glDrawCommandsAddressNV", reinterpret_cast<__GLXextFuncPtr*>(&_glDrawCommandsAddressNV)},
    {"glDrawCommandsStatesNV", reinterpret_cast<__GLXextFuncPtr*>(&_glDrawCommandsStatesNV)},
    {"glDrawCommandsStatesAddressNV", reinterpret_cast<__GLXextFuncPtr*>(&_glDrawCommandsStatesAddressNV)},
    {"glCreateCommandListsNV", reinterpret_cast<__GLXextFuncPtr*>(&_glCreateCommandListsNV)},
    {"glDeleteCommandListsNV", reinterpret_cast<__GLXextFuncPtr*>(&_glDeleteCommandListsNV)},
    {"glIsCommandListNV", reinterpret_cast<__GLXextFuncPtr*>(&_glIsCommandListNV)},
    {"glListDrawCommandsStatesClientNV", reinterpret_cast<__GLXextFuncPtr*>(&_glListDrawCommandsStatesClientNV)},
    {"glCommandListSegmentsNV", reinterpret_cast<__GLXextFuncPtr*>(&_glCommandListSegmentsNV)},
    {"glCompileCommandListNV", reinterpret_cast<__GLXextFuncPtr*>(&_glCompileCommandListNV)},
    {"glCallCommandListNV", reinterpret_cast<__GLXextFuncPtr*>(&_glCallCommandListNV)},
    {"glBeginConditionalRenderNV", reinterpret_cast<__GLXextFuncPtr*>(&_glBeginConditionalRenderNV)},
    {"glEndConditionalRenderNV", reinterpret_cast<__GLXextFuncPtr*>(&_glEndConditionalRenderNV)},
    {"glSubpixelPrecisionBiasNV", reinterpret_cast<__GLXextFuncPtr*>(&_glSubpixelPrecisionBiasNV)},
    {"glConservativeRasterParameterfNV", reinterpret_cast<__GLXextFuncPtr*>(&_glConservativeRasterParameterfNV)},
    {"glConservativeRasterParameteriNV", reinterpret_cast<__GLXextFuncPtr*>(&_glConservativeRasterParameteriNV)},
    {"glCopyImageSubDataNV", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyImageSubDataNV)},
    {"glDepthRangedNV", reinterpret_cast<__GLXextFuncPtr*>(&_glDepthRangedNV)},
    {"glClearDepthdNV", reinterpret_cast<__GLXextFuncPtr*>(&_glClearDepthdNV)},
    {"glDepthBoundsdNV", reinterpret_cast<__GLXextFuncPtr*>(&_glDepthBoundsdNV)},
    {"glDrawTextureNV", reinterpret_cast<__GLXextFuncPtr*>(&_glDrawTextureNV)},
    {"glDrawVkImageNV", reinterpret_cast<__GLXextFuncPtr*>(&_glDrawVkImageNV)},
    {"glGetVkProcAddrNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetVkProcAddrNV)},
    {"glWaitVkSemaphoreNV", reinterpret_cast<__GLXextFuncPtr*>(&_glWaitVkSemaphoreNV)},
    {"glSignalVkSemaphoreNV", reinterpret_cast<__GLXextFuncPtr*>(&_glSignalVkSemaphoreNV)},
    {"glSignalVkFenceNV", reinterpret_cast<__GLXextFuncPtr*>(&_glSignalVkFenceNV)},
    {"glMapControlPointsNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMapControlPointsNV)},
    {"glMapParameterivNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMapParameterivNV)},
    {"glMapParameterfvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMapParameterfvNV)},
    {"glGetMapControlPointsNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetMapControlPointsNV)},
    {"glGetMapParameterivNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetMapParameterivNV)},
    {"glGetMapParameterfvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetMapParameterfvNV)},
    {"glGetMapAttribParameterivNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetMapAttribParameterivNV)},
    {"glGetMapAttribParameterfvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetMapAttribParameterfvNV)},
    {"glEvalMapsNV", reinterpret_cast<__GLXextFuncPtr*>(&_glEvalMapsNV)},
    {"glGetMultisamplefvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetMultisamplefvNV)},
    {"glSampleMaskIndexedNV", reinterpret_cast<__GLXextFuncPtr*>(&_glSampleMaskIndexedNV)},
    {"glTexRenderbufferNV", reinterpret_cast<__GLXextFuncPtr*>(&_glTexRenderbufferNV)},
    {"glDeleteFencesNV", reinterpret_cast<__GLXextFuncPtr*>(&_glDeleteFencesNV)},
    {"glGenFencesNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGenFencesNV)},
    {"glIsFenceNV", reinterpret_cast<__GLXextFuncPtr*>(&_glIsFenceNV)},
    {"glTestFenceNV", reinterpret_cast<__GLXextFuncPtr*>(&_glTestFenceNV)},
    {"glGetFenceivNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetFenceivNV)},
    {"glFinishFenceNV", reinterpret_cast<__GLXextFuncPtr*>(&_glFinishFenceNV)},
    {"glSetFenceNV", reinterpret_cast<__GLXextFuncPtr*>(&_glSetFenceNV)},
    {"glFragmentCoverageColorNV", reinterpret_cast<__GLXextFuncPtr*>(&_glFragmentCoverageColorNV)},
    {"glProgramNamedParameter4fNV", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramNamedParameter4fNV)},
    {"glProgramNamedParameter4fvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramNamedParameter4fvNV)},
    {"glProgramNamedParameter4dNV", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramNamedParameter4dNV)},
    {"glProgramNamedParameter4dvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramNamedParameter4dvNV)},
    {"glGetProgramNamedParameterfvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetProgramNamedParameterfvNV)},
    {"glGetProgramNamedParameterdvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetProgramNamedParameterdvNV)},
    {"glCoverageModulationTableNV", reinterpret_cast<__GLXextFuncPtr*>(&_glCoverageModulationTableNV)},
    {"glGetCoverageModulationTableNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetCoverageModulationTableNV)},
    {"glCoverageModulationNV", reinterpret_cast<__GLXextFuncPtr*>(&_glCoverageModulationNV)},
    {"glRenderbufferStorageMultisampleCoverageNV", reinterpret_cast<__GLXextFuncPtr*>(&_glRenderbufferStorageMultisampleCoverageNV)},
    {"glProgramVertexLimitNV", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramVertexLimitNV)},
    {"glRenderGpuMaskNV", reinterpret_cast<__GLXextFuncPtr*>(&_glRenderGpuMaskNV)},
    {"glMulticastBufferSubDataNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMulticastBufferSubDataNV)},
    {"glMulticastCopyBufferSubDataNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMulticastCopyBufferSubDataNV)},
    {"glMulticastCopyImageSubDataNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMulticastCopyImageSubDataNV)},
    {"glMulticastBlitFramebufferNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMulticastBlitFramebufferNV)},
    {"glMulticastFramebufferSampleLocationsfvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMulticastFramebufferSampleLocationsfvNV)},
    {"glMulticastBarrierNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMulticastBarrierNV)},
    {"glMulticastWaitSyncNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMulticastWaitSyncNV)},
    {"glMulticastGetQueryObjectivNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMulticastGetQueryObjectivNV)},
    {"glMulticastGetQueryObjectuivNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMulticastGetQueryObjectuivNV)},
    {"glMulticastGetQueryObjecti64vNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMulticastGetQueryObjecti64vNV)},
    {"glMulticastGetQueryObjectui64vNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMulticastGetQueryObjectui64vNV)},
    {"glProgramLocalParameterI4iNV", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramLocalParameterI4iNV)},
    {"glProgramLocalParameterI4ivNV", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramLocalParameterI4ivNV)},
    {"glProgramLocalParametersI4ivNV", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramLocalParametersI4ivNV)},
    {"glProgramLocalParameterI4uiNV", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramLocalParameterI4uiNV)},
    {"glProgramLocalParameterI4uivNV", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramLocalParameterI4uivNV)},
    {"glProgramLocalParametersI4uivNV", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramLocalParametersI4uivNV)},
    {"glProgramEnvParameterI4iNV", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramEnvParameterI4iNV)},
    {"glProgramEnvParameterI4ivNV", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramEnvParameterI4ivNV)},
    {"glProgramEnvParametersI4ivNV", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramEnvParametersI4ivNV)},
    {"glProgramEnvParameterI4uiNV", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramEnvParameterI4uiNV)},
    {"glProgramEnvParameterI4uivNV", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramEnvParameterI4uivNV)},
    {"glProgramEnvParametersI4uivNV", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramEnvParametersI4uivNV)},
    {"glGetProgramLocalParameterIivNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetProgramLocalParameterIivNV)},
    {"glGetProgramLocalParameterIuivNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetProgramLocalParameterIuivNV)},
    {"glGetProgramEnvParameterIivNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetProgramEnvParameterIivNV)},
    {"glGetProgramEnvParameterIuivNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetProgramEnvParameterIuivNV)},
    {"glProgramSubroutineParametersuivNV", reinterpret_cast<__GLXextFuncPtr*>(&_glProgramSubroutineParametersuivNV)},
    {"glGetProgramSubroutineParameteruivNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetProgramSubroutineParameteruivNV)},
    {"glVertex2hNV", reinterpret_cast<__GLXextFuncPtr*>(&_glVertex2hNV)},
    {"glVertex2hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glVertex2hvNV)},
    {"glVertex3hNV", reinterpret_cast<__GLXextFuncPtr*>(&_glVertex3hNV)},
    {"glVertex3hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glVertex3hvNV)},
    {"glVertex4hNV", reinterpret_cast<__GLXextFuncPtr*>(&_glVertex4hNV)},
    {"glVertex4hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glVertex4hvNV)},
    {"glNormal3hNV", reinterpret_cast<__GLXextFuncPtr*>(&_glNormal3hNV)},
    {"glNormal3hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glNormal3hvNV)},
    {"glColor3hNV", reinterpret_cast<__GLXextFuncPtr*>(&_glColor3hNV)},
    {"glColor3hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glColor3hvNV)},
    {"glColor4hNV", reinterpret_cast<__GLXextFuncPtr*>(&_glColor4hNV)},
    {"glColor4hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glColor4hvNV)},
    {"glTexCoord1hNV", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoord1hNV)},
    {"glTexCoord1hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoord1hvNV)},
    {"glTexCoord2hNV", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoord2hNV)},
    {"glTexCoord2hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoord2hvNV)},
    {"glTexCoord3hNV", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoord3hNV)},
    {"glTexCoord3hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoord3hvNV)},
    {"glTexCoord4hNV", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoord4hNV)},
    {"glTexCoord4hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoord4hvNV)},
    {"glMultiTexCoord1hNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord1hNV)},
    {"glMultiTexCoord1hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord1hvNV)},
    {"glMultiTexCoord2hNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord2hNV)},
    {"glMultiTexCoord2hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord2hvNV)},
    {"glMultiTexCoord3hNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord3hNV)},
    {"glMultiTexCoord3hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord3hvNV)},
    {"glMultiTexCoord4hNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord4hNV)},
    {"glMultiTexCoord4hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiTexCoord4hvNV)},
    {"glFogCoordhNV", reinterpret_cast<__GLXextFuncPtr*>(&_glFogCoordhNV)},
    {"glFogCoordhvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glFogCoordhvNV)},
    {"glSecondaryColor3hNV", reinterpret_cast<__GLXextFuncPtr*>(&_glSecondaryColor3hNV)},
    {"glSecondaryColor3hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glSecondaryColor3hvNV)},
    {"glVertexWeighthNV", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexWeighthNV)},
    {"glVertexWeighthvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexWeighthvNV)},
    {"glVertexAttrib1hNV", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib1hNV)},
    {"glVertexAttrib1hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib1hvNV)},
    {"glVertexAttrib2hNV", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib2hNV)},
    {"glVertexAttrib2hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib2hvNV)},
    {"glVertexAttrib3hNV", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib3hNV)},
    {"glVertexAttrib3hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib3hvNV)},
    {"glVertexAttrib4hNV", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4hNV)},
    {"glVertexAttrib4hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttrib4hvNV)},
    {"glVertexAttribs1hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttribs1hvNV)},
    {"glVertexAttribs2hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttribs2hvNV)},
    {"glVertexAttribs3hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttribs3hvNV)},
    {"glVertexAttribs4hvNV", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttribs4hvNV)},
    {"glGetInternalformatSampleivNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetInternalformatSampleivNV)},
    {"glGetMemoryObjectDetachedResourcesuivNV", reinterpret_cast<__GLXextFuncPtr*>(&_glGetMemoryObjectDetachedResourcesuivNV)},
    {"glResetMemoryObjectParameterNV", reinterpret_cast<__GLXextFuncPtr*>(&_glResetMemoryObjectParameterNV)},
    {"glTexAttachMemoryNV", reinterpret_cast<__GLXextFuncPtr*>(&_glTexAttachMemoryNV)},
    {"glBufferAttachMemoryNV", reinterpret_cast<__GLXextFuncPtr*>(&_glBufferAttachMemoryNV)},
    {"glTextureAttachMemoryNV", reinterpret_cast<__GLXextFuncPtr*>(&_glTextureAttachMemoryNV)},
    {"glNamedBufferAttachMemoryNV", reinterpret_cast<__GLXextFuncPtr*>(&_glNamedBufferAttachMemoryNV)},
    {"glBufferPageCommitmentMemNV", reinterpret_cast<__GLXextFuncPtr*>(&_glBufferPageCommitmentMemNV)},
    {"glDrawBuffersATI", reinterpret_cast<__GLXextFuncPtr*>(&_glDrawBuffersATI)},
    {"glElementPointerATI", reinterpret_cast<__GLXextFuncPtr*>(&_glElementPointerATI)},
    {"glDrawElementArrayATI", reinterpret_cast<__GLXextFuncPtr*>(&_glDrawElementArrayATI)},
    {"glDrawRangeElementArrayATI", reinterpret_cast<__GLXextFuncPtr*>(&_glDrawRangeElementArrayATI)},
    {"glTexBumpParameterivATI", reinterpret_cast<__GLXextFuncPtr*>(&_glTexBumpParameterivATI)},
    {"glTexBumpParameterfvATI", reinterpret_cast<__GLXextFuncPtr*>(&_glTexBumpParameterfvATI)},
    {"glGetTexBumpParameterivATI", reinterpret_cast<__GLXextFuncPtr*>(&_glGetTexBumpParameterivATI)},
    {"glGetTexBumpParameterfvATI", reinterpret_cast<__GLXextFuncPtr*>(&_glGetTexBumpParameterfvATI)},
    {"glGenFragmentShadersATI", reinterpret_cast<__GLXextFuncPtr*>(&_glGenFragmentShadersATI)},
    {"glBindFragmentShaderATI", reinterpret_cast<__GLXextFuncPtr*>(&_glBindFragmentShaderATI)},
    {"glDeleteFragmentShaderATI", reinterpret_cast<__GLXextFuncPtr*>(&_glDeleteFragmentShaderATI)},
    {"glBeginFragmentShaderATI", reinterpret_cast<__GLXextFuncPtr*>(&_glBeginFragmentShaderATI)},
    {"glEndFragmentShaderATI", reinterpret_cast<__GLXextFuncPtr*>(&_glEndFragmentShaderATI)},
    {"glPassTexCoordATI", reinterpret_cast<__GLXextFuncPtr*>(&_glPassTexCoordATI)},
    {"glSampleMapATI", reinterpret_cast<__GLXextFuncPtr*>(&_glSampleMapATI)},
    {"glColorFragmentOp1ATI", reinterpret_cast<__GLXextFuncPtr*>(&_glColorFragmentOp1ATI)},
    {"glColorFragmentOp2ATI", reinterpret_cast<__GLXextFuncPtr*>(&_glColorFragmentOp2ATI)},
    {"glColorFragmentOp3ATI", reinterpret_cast<__GLXextFuncPtr*>(&_glColorFragmentOp3ATI)},
    {"glAlphaFragmentOp1ATI", reinterpret_cast<__GLXextFuncPtr*>(&_glAlphaFragmentOp1ATI)},
    {"glAlphaFragmentOp2ATI", reinterpret_cast<__GLXextFuncPtr*>(&_glAlphaFragmentOp2ATI)},
    {"glAlphaFragmentOp3ATI", reinterpret_cast<__GLXextFuncPtr*>(&_glAlphaFragmentOp3ATI)},
    {"glSetFragmentShaderConstantATI", reinterpret_cast<__GLXextFuncPtr*>(&_glSetFragmentShaderConstantATI)},
    {"glMapObjectBufferATI", reinterpret_cast<__GLXextFuncPtr*>(&_glMapObjectBufferATI)},
    {"glUnmapObjectBufferATI", reinterpret_cast<__GLXextFuncPtr*>(&_glUnmapObjectBufferATI)},
    {"glPNTrianglesiATI", reinterpret_cast<__GLXextFuncPtr*>(&_glPNTrianglesiATI)},
    {"glPNTrianglesfATI", reinterpret_cast<__GLXextFuncPtr*>(&_glPNTrianglesfATI)},
    {"glStencilOpSeparateATI", reinterpret_cast<__GLXextFuncPtr*>(&_glStencilOpSeparateATI)},
    {"glStencilFuncSeparateATI", reinterpret_cast<__GLXextFuncPtr*>(&_glStencilFuncSeparateATI)},
    {"glNewObjectBufferATI", reinterpret_cast<__GLXextFuncPtr*>(&_glNewObjectBufferATI)},
    {"glIsObjectBufferATI", reinterpret_cast<__GLXextFuncPtr*>(&_glIsObjectBufferATI)},
    {"glUpdateObjectBufferATI", reinterpret_cast<__GLXextFuncPtr*>(&_glUpdateObjectBufferATI)},
    {"glGetObjectBufferfvATI", reinterpret_cast<__GLXextFuncPtr*>(&_glGetObjectBufferfvATI)},
    {"glGetObjectBufferivATI", reinterpret_cast<__GLXextFuncPtr*>(&_glGetObjectBufferivATI)},
    {"glFreeObjectBufferATI", reinterpret_cast<__GLXextFuncPtr*>(&_glFreeObjectBufferATI)},
    {"glArrayObjectATI", reinterpret_cast<__GLXextFuncPtr*>(&_glArrayObjectATI)},
    {"glGetArrayObjectfvATI", reinterpret_cast<__GLXextFuncPtr*>(&_glGetArrayObjectfvATI)},
    {"glGetArrayObjectivATI", reinterpret_cast<__GLXextFuncPtr*>(&_glGetArrayObjectivATI)},
    {"glVariantArrayObjectATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVariantArrayObjectATI)},
    {"glGetVariantArrayObjectfvATI", reinterpret_cast<__GLXextFuncPtr*>(&_glGetVariantArrayObjectfvATI)},
    {"glGetVariantArrayObjectivATI", reinterpret_cast<__GLXextFuncPtr*>(&_glGetVariantArrayObjectivATI)},
    {"glVertexAttribArrayObjectATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexAttribArrayObjectATI)},
    {"glGetVertexAttribArrayObjectfvATI", reinterpret_cast<__GLXextFuncPtr*>(&_glGetVertexAttribArrayObjectfvATI)},
    {"glGetVertexAttribArrayObjectivATI", reinterpret_cast<__GLXextFuncPtr*>(&_glGetVertexAttribArrayObjectivATI)},
    {"glVertexStream1sATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream1sATI)},
    {"glVertexStream1svATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream1svATI)},
    {"glVertexStream1iATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream1iATI)},
    {"glVertexStream1ivATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream1ivATI)},
    {"glVertexStream1fATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream1fATI)},
    {"glVertexStream1fvATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream1fvATI)},
    {"glVertexStream1dATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream1dATI)},
    {"glVertexStream1dvATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream1dvATI)},
    {"glVertexStream2sATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream2sATI)},
    {"glVertexStream2svATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream2svATI)},
    {"glVertexStream2iATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream2iATI)},
    {"glVertexStream2ivATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream2ivATI)},
    {"glVertexStream2fATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream2fATI)},
    {"glVertexStream2fvATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream2fvATI)},
    {"glVertexStream2dATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream2dATI)},
    {"glVertexStream2dvATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream2dvATI)},
    {"glVertexStream3sATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream3sATI)},
    {"glVertexStream3svATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream3svATI)},
    {"glVertexStream3iATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream3iATI)},
    {"glVertexStream3ivATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream3ivATI)},
    {"glVertexStream3fATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream3fATI)},
    {"glVertexStream3fvATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream3fvATI)},
    {"glVertexStream3dATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream3dATI)},
    {"glVertexStream3dvATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream3dvATI)},
    {"glVertexStream4sATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream4sATI)},
    {"glVertexStream4svATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream4svATI)},
    {"glVertexStream4iATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream4iATI)},
    {"glVertexStream4ivATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream4ivATI)},
    {"glVertexStream4fATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream4fATI)},
    {"glVertexStream4fvATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream4fvATI)},
    {"glVertexStream4dATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream4dATI)},
    {"glVertexStream4dvATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexStream4dvATI)},
    {"glNormalStream3bATI", reinterpret_cast<__GLXextFuncPtr*>(&_glNormalStream3bATI)},
    {"glNormalStream3bvATI", reinterpret_cast<__GLXextFuncPtr*>(&_glNormalStream3bvATI)},
    {"glNormalStream3sATI", reinterpret_cast<__GLXextFuncPtr*>(&_glNormalStream3sATI)},
    {"glNormalStream3svATI", reinterpret_cast<__GLXextFuncPtr*>(&_glNormalStream3svATI)},
    {"glNormalStream3iATI", reinterpret_cast<__GLXextFuncPtr*>(&_glNormalStream3iATI)},
    {"glNormalStream3ivATI", reinterpret_cast<__GLXextFuncPtr*>(&_glNormalStream3ivATI)},
    {"glNormalStream3fATI", reinterpret_cast<__GLXextFuncPtr*>(&_glNormalStream3fATI)},
    {"glNormalStream3fvATI", reinterpret_cast<__GLXextFuncPtr*>(&_glNormalStream3fvATI)},
    {"glNormalStream3dATI", reinterpret_cast<__GLXextFuncPtr*>(&_glNormalStream3dATI)},
    {"glNormalStream3dvATI", reinterpret_cast<__GLXextFuncPtr*>(&_glNormalStream3dvATI)},
    {"glClientActiveVertexStreamATI", reinterpret_cast<__GLXextFuncPtr*>(&_glClientActiveVertexStreamATI)},
    {"glVertexBlendEnviATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexBlendEnviATI)},
    {"glVertexBlendEnvfATI", reinterpret_cast<__GLXextFuncPtr*>(&_glVertexBlendEnvfATI)},
    {"glGlobalAlphaFactorbSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glGlobalAlphaFactorbSUN)},
    {"glGlobalAlphaFactorsSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glGlobalAlphaFactorsSUN)},
    {"glGlobalAlphaFactoriSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glGlobalAlphaFactoriSUN)},
    {"glGlobalAlphaFactorfSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glGlobalAlphaFactorfSUN)},
    {"glGlobalAlphaFactordSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glGlobalAlphaFactordSUN)},
    {"glGlobalAlphaFactorubSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glGlobalAlphaFactorubSUN)},
    {"glGlobalAlphaFactorusSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glGlobalAlphaFactorusSUN)},
    {"glGlobalAlphaFactoruiSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glGlobalAlphaFactoruiSUN)},
    {"glDrawMeshArraysSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glDrawMeshArraysSUN)},
    {"glReplacementCodeuiSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodeuiSUN)},
    {"glReplacementCodeusSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodeusSUN)},
    {"glReplacementCodeubSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodeubSUN)},
    {"glReplacementCodeuivSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodeuivSUN)},
    {"glReplacementCodeusvSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodeusvSUN)},
    {"glReplacementCodeubvSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodeubvSUN)},
    {"glReplacementCodePointerSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodePointerSUN)},
    {"glColor4ubVertex2fSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glColor4ubVertex2fSUN)},
    {"glColor4ubVertex2fvSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glColor4ubVertex2fvSUN)},
    {"glColor4ubVertex3fSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glColor4ubVertex3fSUN)},
    {"glColor4ubVertex3fvSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glColor4ubVertex3fvSUN)},
    {"glColor3fVertex3fSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glColor3fVertex3fSUN)},
    {"glColor3fVertex3fvSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glColor3fVertex3fvSUN)},
    {"glNormal3fVertex3fSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glNormal3fVertex3fSUN)},
    {"glNormal3fVertex3fvSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glNormal3fVertex3fvSUN)},
    {"glColor4fNormal3fVertex3fSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glColor4fNormal3fVertex3fSUN)},
    {"glColor4fNormal3fVertex3fvSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glColor4fNormal3fVertex3fvSUN)},
    {"glTexCoord2fVertex3fSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoord2fVertex3fSUN)},
    {"glTexCoord2fVertex3fvSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoord2fVertex3fvSUN)},
    {"glTexCoord4fVertex4fSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoord4fVertex4fSUN)},
    {"glTexCoord4fVertex4fvSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoord4fVertex4fvSUN)},
    {"glTexCoord2fColor4ubVertex3fSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoord2fColor4ubVertex3fSUN)},
    {"glTexCoord2fColor4ubVertex3fvSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoord2fColor4ubVertex3fvSUN)},
    {"glTexCoord2fColor3fVertex3fSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoord2fColor3fVertex3fSUN)},
    {"glTexCoord2fColor3fVertex3fvSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoord2fColor3fVertex3fvSUN)},
    {"glTexCoord2fNormal3fVertex3fSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoord2fNormal3fVertex3fSUN)},
    {"glTexCoord2fNormal3fVertex3fvSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoord2fNormal3fVertex3fvSUN)},
    {"glTexCoord2fColor4fNormal3fVertex3fSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoord2fColor4fNormal3fVertex3fSUN)},
    {"glTexCoord2fColor4fNormal3fVertex3fvSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoord2fColor4fNormal3fVertex3fvSUN)},
    {"glTexCoord4fColor4fNormal3fVertex4fSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoord4fColor4fNormal3fVertex4fSUN)},
    {"glTexCoord4fColor4fNormal3fVertex4fvSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoord4fColor4fNormal3fVertex4fvSUN)},
    {"glReplacementCodeuiVertex3fSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodeuiVertex3fSUN)},
    {"glReplacementCodeuiVertex3fvSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodeuiVertex3fvSUN)},
    {"glReplacementCodeuiColor4ubVertex3fSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodeuiColor4ubVertex3fSUN)},
    {"glReplacementCodeuiColor4ubVertex3fvSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodeuiColor4ubVertex3fvSUN)},
    {"glReplacementCodeuiColor3fVertex3fSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodeuiColor3fVertex3fSUN)},
    {"glReplacementCodeuiColor3fVertex3fvSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodeuiColor3fVertex3fvSUN)},
    {"glReplacementCodeuiNormal3fVertex3fSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodeuiNormal3fVertex3fSUN)},
    {"glReplacementCodeuiNormal3fVertex3fvSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodeuiNormal3fVertex3fvSUN)},
    {"glReplacementCodeuiColor4fNormal3fVertex3fSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodeuiColor4fNormal3fVertex3fSUN)},
    {"glReplacementCodeuiColor4fNormal3fVertex3fvSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodeuiColor4fNormal3fVertex3fvSUN)},
    {"glReplacementCodeuiTexCoord2fVertex3fSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodeuiTexCoord2fVertex3fSUN)},
    {"glReplacementCodeuiTexCoord2fVertex3fvSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodeuiTexCoord2fVertex3fvSUN)},
    {"glReplacementCodeuiTexCoord2fNormal3fVertex3fSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodeuiTexCoord2fNormal3fVertex3fSUN)},
    {"glReplacementCodeuiTexCoord2fNormal3fVertex3fvSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodeuiTexCoord2fNormal3fVertex3fvSUN)},
    {"glReplacementCodeuiTexCoord2fColor4fNormal3fVertex3fSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodeuiTexCoord2fColor4fNormal3fVertex3fSUN)},
    {"glReplacementCodeuiTexCoord2fColor4fNormal3fVertex3fvSUN", reinterpret_cast<__GLXextFuncPtr*>(&_glReplacementCodeuiTexCoord2fColor4fNormal3fVertex3fvSUN)},
    {"glAsyncMarkerSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glAsyncMarkerSGIX)},
    {"glFinishAsyncSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glFinishAsyncSGIX)},
    {"glPollAsyncSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glPollAsyncSGIX)},
    {"glGenAsyncMarkersSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glGenAsyncMarkersSGIX)},
    {"glDeleteAsyncMarkersSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glDeleteAsyncMarkersSGIX)},
    {"glIsAsyncMarkerSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glIsAsyncMarkerSGIX)},
    {"glFlushRasterSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glFlushRasterSGIX)},
    {"glFragmentColorMaterialSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glFragmentColorMaterialSGIX)},
    {"glFragmentLightfSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glFragmentLightfSGIX)},
    {"glFragmentLightfvSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glFragmentLightfvSGIX)},
    {"glFragmentLightiSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glFragmentLightiSGIX)},
    {"glFragmentLightivSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glFragmentLightivSGIX)},
    {"glFragmentLightModelfSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glFragmentLightModelfSGIX)},
    {"glFragmentLightModelfvSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glFragmentLightModelfvSGIX)},
    {"glFragmentLightModeliSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glFragmentLightModeliSGIX)},
    {"glFragmentLightModelivSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glFragmentLightModelivSGIX)},
    {"glFragmentMaterialfSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glFragmentMaterialfSGIX)},
    {"glFragmentMaterialfvSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glFragmentMaterialfvSGIX)},
    {"glFragmentMaterialiSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glFragmentMaterialiSGIX)},
    {"glFragmentMaterialivSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glFragmentMaterialivSGIX)},
    {"glGetFragmentLightfvSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glGetFragmentLightfvSGIX)},
    {"glGetFragmentLightivSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glGetFragmentLightivSGIX)},
    {"glGetFragmentMaterialfvSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glGetFragmentMaterialfvSGIX)},
    {"glGetFragmentMaterialivSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glGetFragmentMaterialivSGIX)},
    {"glLightEnviSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glLightEnviSGIX)},
    {"glFrameZoomSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glFrameZoomSGIX)},
    {"glIglooInterfaceSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glIglooInterfaceSGIX)},
    {"glGetInstrumentsSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glGetInstrumentsSGIX)},
    {"glInstrumentsBufferSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glInstrumentsBufferSGIX)},
    {"glPollInstrumentsSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glPollInstrumentsSGIX)},
    {"glReadInstrumentsSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glReadInstrumentsSGIX)},
    {"glStartInstrumentsSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glStartInstrumentsSGIX)},
    {"glStopInstrumentsSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glStopInstrumentsSGIX)},
    {"glGetListParameterfvSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glGetListParameterfvSGIX)},
    {"glGetListParameterivSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glGetListParameterivSGIX)},
    {"glListParameterfSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glListParameterfSGIX)},
    {"glListParameterfvSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glListParameterfvSGIX)},
    {"glListParameteriSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glListParameteriSGIX)},
    {"glListParameterivSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glListParameterivSGIX)},
    {"glPixelTexGenSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glPixelTexGenSGIX)},
    {"glDeformationMap3dSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glDeformationMap3dSGIX)},
    {"glDeformationMap3fSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glDeformationMap3fSGIX)},
    {"glDeformSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glDeformSGIX)},
    {"glLoadIdentityDeformationMapSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glLoadIdentityDeformationMapSGIX)},
    {"glReferencePlaneSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glReferencePlaneSGIX)},
    {"glSpriteParameterfSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glSpriteParameterfSGIX)},
    {"glSpriteParameterfvSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glSpriteParameterfvSGIX)},
    {"glSpriteParameteriSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glSpriteParameteriSGIX)},
    {"glSpriteParameterivSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glSpriteParameterivSGIX)},
    {"glTagSampleBufferSGIX", reinterpret_cast<__GLXextFuncPtr*>(&_glTagSampleBufferSGIX)},
    {"glFramebufferParameteriMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glFramebufferParameteriMESA)},
    {"glGetFramebufferParameterivMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glGetFramebufferParameterivMESA)},
    {"glResizeBuffersMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glResizeBuffersMESA)},
    {"glWindowPos2dMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2dMESA)},
    {"glWindowPos2dvMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2dvMESA)},
    {"glWindowPos2fMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2fMESA)},
    {"glWindowPos2fvMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2fvMESA)},
    {"glWindowPos2iMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2iMESA)},
    {"glWindowPos2ivMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2ivMESA)},
    {"glWindowPos2sMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2sMESA)},
    {"glWindowPos2svMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos2svMESA)},
    {"glWindowPos3dMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3dMESA)},
    {"glWindowPos3dvMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3dvMESA)},
    {"glWindowPos3fMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3fMESA)},
    {"glWindowPos3fvMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3fvMESA)},
    {"glWindowPos3iMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3iMESA)},
    {"glWindowPos3ivMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3ivMESA)},
    {"glWindowPos3sMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3sMESA)},
    {"glWindowPos3svMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos3svMESA)},
    {"glWindowPos4dMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos4dMESA)},
    {"glWindowPos4dvMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos4dvMESA)},
    {"glWindowPos4fMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos4fMESA)},
    {"glWindowPos4fvMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos4fvMESA)},
    {"glWindowPos4iMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos4iMESA)},
    {"glWindowPos4ivMESA", reinterpret_cast<__GLXextFuncPtr*>(&_glWindowPos4ivMESA)},
    {"glDetailTexFuncSGIS", reinterpret_cast<__GLXextFuncPtr*>(&_glDetailTexFuncSGIS)},
    {"glGetDetailTexFuncSGIS", reinterpret_cast<__GLXextFuncPtr*>(&_glGetDetailTexFuncSGIS)},
    {"glFogFuncSGIS", reinterpret_cast<__GLXextFuncPtr*>(&_glFogFuncSGIS)},
    {"glGetFogFuncSGIS", reinterpret_cast<__GLXextFuncPtr*>(&_glGetFogFuncSGIS)},
    {"glSampleMaskSGIS", reinterpret_cast<__GLXextFuncPtr*>(&_glSampleMaskSGIS)},
    {"glSamplePatternSGIS", reinterpret_cast<__GLXextFuncPtr*>(&_glSamplePatternSGIS)},
    {"glPixelTexGenParameteriSGIS", reinterpret_cast<__GLXextFuncPtr*>(&_glPixelTexGenParameteriSGIS)},
    {"glPixelTexGenParameterivSGIS", reinterpret_cast<__GLXextFuncPtr*>(&_glPixelTexGenParameterivSGIS)},
    {"glPixelTexGenParameterfSGIS", reinterpret_cast<__GLXextFuncPtr*>(&_glPixelTexGenParameterfSGIS)},
    {"glPixelTexGenParameterfvSGIS", reinterpret_cast<__GLXextFuncPtr*>(&_glPixelTexGenParameterfvSGIS)},
    {"glGetPixelTexGenParameterivSGIS", reinterpret_cast<__GLXextFuncPtr*>(&_glGetPixelTexGenParameterivSGIS)},
    {"glGetPixelTexGenParameterfvSGIS", reinterpret_cast<__GLXextFuncPtr*>(&_glGetPixelTexGenParameterfvSGIS)},
    {"glPointParameterfSGIS", reinterpret_cast<__GLXextFuncPtr*>(&_glPointParameterfSGIS)},
    {"glPointParameterfvSGIS", reinterpret_cast<__GLXextFuncPtr*>(&_glPointParameterfvSGIS)},
    {"glSharpenTexFuncSGIS", reinterpret_cast<__GLXextFuncPtr*>(&_glSharpenTexFuncSGIS)},
    {"glGetSharpenTexFuncSGIS", reinterpret_cast<__GLXextFuncPtr*>(&_glGetSharpenTexFuncSGIS)},
    {"glTexImage4DSGIS", reinterpret_cast<__GLXextFuncPtr*>(&_glTexImage4DSGIS)},
    {"glTexSubImage4DSGIS", reinterpret_cast<__GLXextFuncPtr*>(&_glTexSubImage4DSGIS)},
    {"glTextureColorMaskSGIS", reinterpret_cast<__GLXextFuncPtr*>(&_glTextureColorMaskSGIS)},
    {"glGetTexFilterFuncSGIS", reinterpret_cast<__GLXextFuncPtr*>(&_glGetTexFilterFuncSGIS)},
    {"glTexFilterFuncSGIS", reinterpret_cast<__GLXextFuncPtr*>(&_glTexFilterFuncSGIS)},
    {"glElementPointerAPPLE", reinterpret_cast<__GLXextFuncPtr*>(&_glElementPointerAPPLE)},
    {"glDrawElementArrayAPPLE", reinterpret_cast<__GLXextFuncPtr*>(&_glDrawElementArrayAPPLE)},
    {"glDrawRangeElementArrayAPPLE", reinterpret_cast<__GLXextFuncPtr*>(&_glDrawRangeElementArrayAPPLE)},
    {"glMultiDrawElementArrayAPPLE", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiDrawElementArrayAPPLE)},
    {"glMultiDrawRangeElementArrayAPPLE", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiDrawRangeElementArrayAPPLE)},
    {"glGenFencesAPPLE", reinterpret_cast<__GLXextFuncPtr*>(&_glGenFencesAPPLE)},
    {"glDeleteFencesAPPLE", reinterpret_cast<__GLXextFuncPtr*>(&_glDeleteFencesAPPLE)},
    {"glSetFenceAPPLE", reinterpret_cast<__GLXextFuncPtr*>(&_glSetFenceAPPLE)},
    {"glIsFenceAPPLE", reinterpret_cast<__GLXextFuncPtr*>(&_glIsFenceAPPLE)},
    {"glTestFenceAPPLE", reinterpret_cast<__GLXextFuncPtr*>(&_glTestFenceAPPLE)},
    {"glFinishFenceAPPLE", reinterpret_cast<__GLXextFuncPtr*>(&_glFinishFenceAPPLE)},
    {"glTestObjectAPPLE", reinterpret_cast<__GLXextFuncPtr*>(&_glTestObjectAPPLE)},
    {"glFinishObjectAPPLE", reinterpret_cast<__GLXextFuncPtr*>(&_glFinishObjectAPPLE)},
    {"glBufferParameteriAPPLE", reinterpret_cast<__GLXextFuncPtr*>(&_glBufferParameteriAPPLE)},
    {"glFlushMappedBufferRangeAPPLE", reinterpret_cast<__GLXextFuncPtr*>(&_glFlushMappedBufferRangeAPPLE)},
    {"glObjectPurgeableAPPLE", reinterpret_cast<__GLXextFuncPtr*>(&_glObjectPurgeableAPPLE)},
    {"glObjectUnpurgeableAPPLE", reinterpret_cast<__GLXextFuncPtr*>(&_glObjectUnpurgeableAPPLE)},
    {"glGetObjectParameterivAPPLE", reinterpret_cast<__GLXextFuncPtr*>(&_glGetObjectParameterivAPPLE)},
    {"glTextureRangeAPPLE", reinterpret_cast<__GLXextFuncPtr*>(&_glTextureRangeAPPLE)},
    {"glGetTexParameterPointervAPPLE", reinterpret_cast<__GLXextFuncPtr*>(&_glGetTexParameterPointervAPPLE)},
    {"glMultiModeDrawArraysIBM", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiModeDrawArraysIBM)},
    {"glMultiModeDrawElementsIBM", reinterpret_cast<__GLXextFuncPtr*>(&_glMultiModeDrawElementsIBM)},
    {"glFlushStaticDataIBM", reinterpret_cast<__GLXextFuncPtr*>(&_glFlushStaticDataIBM)},
    {"glColorPointerListIBM", reinterpret_cast<__GLXextFuncPtr*>(&_glColorPointerListIBM)},
    {"glSecondaryColorPointerListIBM", reinterpret_cast<__GLXextFuncPtr*>(&_glSecondaryColorPointerListIBM)},
    {"glEdgeFlagPointerListIBM", reinterpret_cast<__GLXextFuncPtr*>(&_glEdgeFlagPointerListIBM)},
    {"glFogCoordPointerListIBM", reinterpret_cast<__GLXextFuncPtr*>(&_glFogCoordPointerListIBM)},
    {"glIndexPointerListIBM", reinterpret_cast<__GLXextFuncPtr*>(&_glIndexPointerListIBM)},
    {"glNormalPointerListIBM", reinterpret_cast<__GLXextFuncPtr*>(&_glNormalPointerListIBM)},
    {"glTexCoordPointerListIBM", reinterpret_cast<__GLXextFuncPtr*>(&_glTexCoordPointerListIBM)},
    {"glColorTableSGI", reinterpret_cast<__GLXextFuncPtr*>(&_glColorTableSGI)},
    {"glColorTableParameterfvSGI", reinterpret_cast<__GLXextFuncPtr*>(&_glColorTableParameterfvSGI)},
    {"glColorTableParameterivSGI", reinterpret_cast<__GLXextFuncPtr*>(&_glColorTableParameterivSGI)},
    {"glCopyColorTableSGI", reinterpret_cast<__GLXextFuncPtr*>(&_glCopyColorTableSGI)},
    {"glGetColorTableSGI", reinterpret_cast<__GLXextFuncPtr*>(&_glGetColorTableSGI)},
    {"glGetColorTableParameterfvSGI", reinterpret_cast<__GLXextFuncPtr*>(&_glGetColorTableParameterfvSGI)},
    {"glGetColorTableParameterivSGI", reinterpret_cast<__GLXextFuncPtr*>(&_glGetColorTableParameterivSGI)},
    {"glImageTransformParameteriHP", reinterpret_cast<__GLXextFuncPtr*>(&_glImageTransformParameteriHP)},
    {"glImageTransformParameterfHP", reinterpret_cast<__GLXextFuncPtr*>(&_glImageTransformParameterfHP)},
    {"glImageTransformParameterivHP", reinterpret_cast<__GLXextFuncPtr*>(&_glImageTransformParameterivHP)},
    {"glImageTransformParameterfvHP", reinterpret_cast<__GLXextFuncPtr*>(&_glImageTransformParameterfvHP)},
    {"glGetImageTransformParameterivHP", reinterpret_cast<__GLXextFuncPtr*>(&_glGetImageTransformParameterivHP)},
    {"glGetImageTransformParameterfvHP", reinterpret_cast<__GLXextFuncPtr*>(&_glGetImageTransformParameterfvHP)},
    {"glBeginConditionalRenderNVX", reinterpret_cast<__GLXextFuncPtr*>(&_glBeginConditionalRenderNVX)},
    {"glEndConditionalRenderNVX", reinterpret_cast<__GLXextFuncPtr*>(&_glEndConditionalRenderNVX)},
    {"glUploadGpuMaskNVX", reinterpret_cast<__GLXextFuncPtr*>(&_glUploadGpuMaskNVX)},
    {"glMulticastViewportArrayvNVX", reinterpret_cast<__GLXextFuncPtr*>(&_glMulticastViewportArrayvNVX)},
    {"glMulticastViewportPositionWScaleNVX", reinterpret_cast<__GLXextFuncPtr*>(&_glMulticastViewportPositionWScaleNVX)},
    {"glApplyFramebufferAttachmentCMAAINTEL", reinterpret_cast<__GLXextFuncPtr*>(&_glApplyFramebufferAttachmentCMAAINTEL)},
    {"glSyncTextureINTEL", reinterpret_cast<__GLXextFuncPtr*>(&_glSyncTextureINTEL)},
    {"glUnmapTexture2DINTEL", reinterpret_cast<__GLXextFuncPtr*>(&_glUnmapTexture2DINTEL)},
    {"glMapTexture2DINTEL", reinterpret_cast<__GLXextFuncPtr*>(&_glMapTexture2DINTEL)},
    {"glHintPGI", reinterpret_cast<__GLXextFuncPtr*>(&_glHintPGI)},
    {"glFinishTextureSUNX", reinterpret_cast<__GLXextFuncPtr*>(&_glFinishTextureSUNX)},
    {"glBlendFuncSeparateINGR", reinterpret_cast<__GLXextFuncPtr*>(&_glBlendFuncSeparateINGR)},
    {"glTbufferMask3DFX", reinterpret_cast<__GLXextFuncPtr*>(&_glTbufferMask3DFX)},
    {"glFrameTerminatorGREMEDY", reinterpret_cast<__GLXextFuncPtr*>(&_glFrameTerminatorGREMEDY)},
    {"glXSwapIntervalSGI", reinterpret_cast<__GLXextFuncPtr*>(&_glXSwapIntervalSGI)},
};

namespace {

// The lookup used in place of glXGetProcAddressARB; null, the initial value, means that GLX is
// asked. It is a plain pointer without a lock, so it should be set before another thread can be
// looking up names.
TarqglLookupFunc s_lookup = nullptr;

}  // namespace

// Only stores the function: pointers that are already filled keep their old addresses until
// tarqglInitProcAddress runs again. Passing null goes back to GLX. The function is called later,
// so it has to stay valid as long as names may be looked up.
void tarqglSetLookup(TarqglLookupFunc lookup) { s_lookup = lookup; }

// Looks up one name and stores nothing, so it also serves names that are not in the table. An
// address from GLX is not proof that the driver supports the function, as GLX may return one for a
// name the current context cannot use; the GL version or the extension list has to settle that.
__GLXextFuncPtr getProcAddress(const char* name) {
    // GLX takes names as unsigned bytes, while the table holds plain char strings. The cast
    // changes only the pointer's type, so the text must still end with a null character.
    const GLubyte* key = reinterpret_cast<const GLubyte*>(name);
    // There is no fallback from one to the other: when a lookup is set and returns null, that null
    // is the answer and GLX is not asked.
    return s_lookup ? s_lookup(key) : glXGetProcAddressARB(key);
}

// Fills the table's pointers and can be run again, for instance after tarqglSetLookup, in which
// case each slot is overwritten, also with null where the new lookup has no answer. Calls through
// the pointers have to wait until it has returned, as nothing here guards the slots against use by
// another thread in the meantime.
__GLXextFuncPtr tarqglInitProcAddress() {
    // Declared outside the loop because the value of the last pass is returned after it; the null
    // would be returned only for an empty table.
    __GLXextFuncPtr address = nullptr;
    // The rows themselves are const. What changes is the variable that a row's pointer leads to,
    // so the table can be walked as often as needed.
    for (const TarqglProc& proc : tarqglProcTbl) {
        // A null answer does not stop the walk, and it is stored like any other, so one missing
        // function does not keep the later ones from being filled. For the row "glBlendColor", for
        // example, the answer ends up in _glBlendColor.
        address = getProcAddress(proc.name);
        *proc.pointer = address;
    }
    // This is the answer for the last row only, glXSwapIntervalSGI. A null here says that this one
    // name was not found and nothing about the rows before it, whose pointers have to be looked at
    // one by one.
    return address;
}
