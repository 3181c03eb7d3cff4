// The picture on the page's canvas, put in front of page.js. The run hands
// over the frame as the VGA holds it: a byte per pixel and 256 colours
// (SammalkuuFrameDue's ShownFrame). With WebGL 2 those go to the graphics card as
// they are, two small textures, and a shader looks the colours up and
// scales; only what changed is uploaded (during a fade, the 1 KB palette
// alone). Without WebGL the run paints the stage (below) and a 2D canvas
// takes it as it is.
//
// The scaling is the window's sharp scaling: the frame's pixels repeated to
// the largest whole multiple that fits the 4:3 picture (the stage), then
// the stage scaled smoothly (bilinear) to the picture, so that colours blend
// only where a pixel's edge falls and every pixel keeps its size.
'use strict';

var sammalkuuPicture = (function () {
  // ShownFrame on wasm32 (page_bridge.cpp checks the offsets).
  function readFrame(p) {
    const base = p >> 2;
    return {
      pixels: HEAPU32[base],
      colours: HEAPU32[base + 1],
      width: HEAPU32[base + 2],
      height: HEAPU32[base + 3],
      pixelsChanged: HEAPU8[p + 33] !== 0,
      coloursChanged: HEAPU8[p + 34] !== 0,
      changed: { x: HEAP32[base + 12], y: HEAP32[base + 13], width: HEAP32[base + 14], height: HEAP32[base + 15] },
    };
  }

  // The frame at its own size in RGBA, as the program's --screenshot has it.
  function frameImage(p) {
    const f = readFrame(p);
    const image = new ImageData(f.width, f.height);
    const out = new Uint32Array(image.data.buffer);
    const colours = new Uint32Array(HEAPU8.buffer, f.colours, 256);
    const pixels = HEAPU8.subarray(f.pixels, f.pixels + f.width * f.height);
    for (let i = 0; i < pixels.length; ++i) out[i] = colours[pixels[i]];
    return image;
  }

  // The whole multiple of a frame that fits a rectangle, at least one.
  function repeatsFor(width, height, rect) {
    return [Math.max(1, Math.floor(rect.width / width)), Math.max(1, Math.floor(rect.height / height))];
  }

  const kVertexShader = `#version 300 es
    // One triangle that covers the whole canvas.
    void main() {
      gl_Position = vec4(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0, 0.0, 1.0);
    }`;

  // The stage scaled to the canvas: the bilinear blend of the four stage
  // pixels around each canvas pixel's centre, a stage pixel being the frame
  // pixel it repeats.
  const kFragmentShader = `#version 300 es
    precision highp float;
    precision highp int;
    uniform highp usampler2D pixels;
    uniform sampler2D colours;
    uniform ivec2 frameSize;
    uniform ivec2 repeats;
    uniform vec2 stagePerCanvas;
    uniform float canvasHeight;
    out vec4 colour;

    vec4 At(ivec2 stage) {
      ivec2 pixel = clamp(stage, ivec2(0), frameSize * repeats - 1) / repeats;
      uint index = texelFetch(pixels, pixel, 0).r;
      return texelFetch(colours, ivec2(int(index), 0), 0);
    }

    void main() {
      vec2 canvas = vec2(gl_FragCoord.x, canvasHeight - gl_FragCoord.y);
      vec2 stage = canvas * stagePerCanvas - 0.5;
      ivec2 corner = ivec2(floor(stage));
      vec2 weight = stage - floor(stage);
      vec4 top = mix(At(corner), At(corner + ivec2(1, 0)), weight.x);
      vec4 bottom = mix(At(corner + ivec2(0, 1)), At(corner + ivec2(1, 1)), weight.x);
      colour = vec4(mix(top, bottom, weight.y).rgb, 1.0);
    }`;

  // WebGL 2: the canvas is the 4:3 picture itself, in device pixels.
  function GlPicture(canvas, gl) {
    let program = null, pixelsTexture = null, coloursTexture = null, where = {};
    let frame = null;  // {width, height} of the frame in the textures
    let rect = null;
    let lost = false;

    function compile(type, source) {
      const shader = gl.createShader(type);
      gl.shaderSource(shader, source);
      gl.compileShader(shader);
      if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) throw new Error(gl.getShaderInfoLog(shader));
      return shader;
    }

    function texture() {
      const t = gl.createTexture();
      gl.bindTexture(gl.TEXTURE_2D, t);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      return t;
    }

    function setUp() {
      program = gl.createProgram();
      gl.attachShader(program, compile(gl.VERTEX_SHADER, kVertexShader));
      gl.attachShader(program, compile(gl.FRAGMENT_SHADER, kFragmentShader));
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) throw new Error(gl.getProgramInfoLog(program));
      gl.useProgram(program);
      for (const name of ['pixels', 'colours', 'frameSize', 'repeats', 'stagePerCanvas', 'canvasHeight']) {
        where[name] = gl.getUniformLocation(program, name);
      }
      gl.uniform1i(where.pixels, 0);
      gl.uniform1i(where.colours, 1);
      gl.activeTexture(gl.TEXTURE1);
      coloursTexture = texture();
      gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, 256, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
      gl.activeTexture(gl.TEXTURE0);
      pixelsTexture = texture();
      gl.pixelStorei(gl.UNPACK_ALIGNMENT, 1);
      gl.bindVertexArray(gl.createVertexArray());
      frame = null;
    }

    function render() {
      if (!frame || !rect || lost) return;
      const [kx, ky] = repeatsFor(frame.width, frame.height, rect);
      gl.viewport(0, 0, canvas.width, canvas.height);
      gl.uniform2i(where.frameSize, frame.width, frame.height);
      gl.uniform2i(where.repeats, kx, ky);
      gl.uniform2f(where.stagePerCanvas, (frame.width * kx) / canvas.width, (frame.height * ky) / canvas.height);
      gl.uniform1f(where.canvasHeight, canvas.height);
      gl.drawArrays(gl.TRIANGLES, 0, 3);
    }

    canvas.addEventListener('webglcontextlost', function (event) {
      event.preventDefault();  // so that it is given back
      lost = true;
    });
    canvas.addEventListener('webglcontextrestored', function () {
      lost = false;
      setUp();
      const p = Module._SammalkuuFrameOnCanvas();
      if (p) show(p);
    });

    function show(p) {
      if (lost) return;
      const f = readFrame(p);
      if (!frame || frame.width !== f.width || frame.height !== f.height) {
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.R8UI, f.width, f.height, 0, gl.RED_INTEGER, gl.UNSIGNED_BYTE,
                      HEAPU8, f.pixels);
        frame = { width: f.width, height: f.height };
      } else if (f.pixelsChanged) {
        // The rows that changed.
        const c = f.changed;
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, c.y, f.width, c.height, gl.RED_INTEGER, gl.UNSIGNED_BYTE,
                         HEAPU8, f.pixels + c.y * f.width);
      }
      if (f.coloursChanged) {
        gl.activeTexture(gl.TEXTURE1);
        gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, 256, 1, gl.RGBA, gl.UNSIGNED_BYTE, HEAPU8, f.colours);
        gl.activeTexture(gl.TEXTURE0);
      }
      render();
    }

    function place(r) {
      rect = r;
      if (canvas.width !== r.width || canvas.height !== r.height) {
        canvas.width = r.width;
        canvas.height = r.height;
      }
      render();
    }

    // What the canvas shows, top row first: drawn again and read at once,
    // before the browser takes (and clears) the drawing buffer.
    function read() {
      render();
      const w = canvas.width, h = canvas.height;
      const bottomUp = new Uint8Array(w * h * 4);
      gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, bottomUp);
      const data = new Uint8ClampedArray(w * h * 4);
      for (let y = 0; y < h; ++y) data.set(bottomUp.subarray((h - 1 - y) * w * 4, (h - y) * w * 4), y * w * 4);
      return { width: w, height: h, data: data };
    }

    setUp();
    return { kind: 'webgl2', canvas: canvas, show: show, place: place, read: read };
  }

  // A 2D canvas: the stage on the canvas, painted by the run (SammalkuuPaintStage)
  // and put there as it is; the browser scales the canvas smoothly to the
  // picture. Only the part that changed is put.
  function CanvasPicture(canvas, ctx) {
    let rect = null;
    let frame = null;   // {width, height} of the frame on the stage
    let image = null;   // an ImageData over the stage in the run's memory
    let imageOf = null; // {buffer, pixels, width, height} it was made for

    // SammalkuuPaintStage's StageView on wasm32 (page_bridge.cpp checks the offsets).
    function stageImage(v) {
      const base = v >> 2;
      const pixels = HEAPU32[base], width = HEAP32[base + 1], height = HEAP32[base + 2];
      // The heap's buffer is new once the run's memory grew.
      if (!image || imageOf.buffer !== HEAPU8.buffer || imageOf.pixels !== pixels || imageOf.width !== width ||
          imageOf.height !== height) {
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, 4 * width * height), width, height);
        imageOf = { buffer: HEAPU8.buffer, pixels: pixels, width: width, height: height };
      }
      return { x: HEAP32[base + 3], y: HEAP32[base + 4], width: HEAP32[base + 5], height: HEAP32[base + 6] };
    }

    function paint() {
      if (!frame || !rect) return;
      const [kx, ky] = repeatsFor(frame.width, frame.height, rect);
      const v = Module._SammalkuuPaintStage(kx, ky);
      if (!v) return;
      let c = stageImage(v);
      if (canvas.width !== image.width || canvas.height !== image.height) {
        // A new size clears the canvas.
        canvas.width = image.width;
        canvas.height = image.height;
        c = { x: 0, y: 0, width: image.width, height: image.height };
      }
      if (c.width > 0) ctx.putImageData(image, 0, 0, c.x, c.y, c.width, c.height);
    }

    function show(p) {
      const f = readFrame(p);
      frame = { width: f.width, height: f.height };
      paint();
    }

    function place(r) {
      rect = r;
      paint();
    }

    function read() {
      return ctx.getImageData(0, 0, canvas.width, canvas.height);
    }

    return { kind: '2d', canvas: canvas, show: show, place: place, read: read };
  }

  // Whether a WebGL context draws in software (SwiftShader, Mesa's llvmpipe):
  // the browser would not say so through failIfMajorPerformanceCaveat.
  function drawsInSoftware(gl) {
    const info = gl.getExtension('WEBGL_debug_renderer_info');
    const name = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : gl.getParameter(gl.RENDERER);
    return /swiftshader|llvmpipe|softpipe|software|basic render/i.test(String(name));
  }

  // WebGL 2 where the browser draws it on a graphics card, otherwise the 2D
  // canvas: drawn in software (headless Chromium's SwiftShader), the shader
  // kept the browser's graphics process busy at several cores' worth. The
  // address may ask for either ('webgl', '2d'). A canvas that once had a
  // WebGL context can have no other, so when WebGL is not taken after all, a
  // fresh canvas takes this one's place.
  function open(canvas, choice) {
    if (choice !== '2d') {
      const gl = canvas.getContext('webgl2', { alpha: false, antialias: false, depth: false, stencil: false,
                                                premultipliedAlpha: false, preserveDrawingBuffer: false });
      if (gl) {
        try {
          if (choice === 'webgl' || !drawsInSoftware(gl)) return GlPicture(canvas, gl);
        } catch (error) {
          console.warn('sammalkuu: WebGL 2 failed, drawing with a 2D canvas: ' + error.message);
        }
        const lose = gl.getExtension('WEBGL_lose_context');
        if (lose) lose.loseContext();
        const fresh = canvas.cloneNode(false);
        canvas.replaceWith(fresh);
        canvas = fresh;
      }
    }
    // Desynchronized: the canvas hands its pictures to the browser's
    // compositor itself, without the page's own frame (style, layout, commit)
    // for each of them.
    return CanvasPicture(canvas, canvas.getContext('2d', { alpha: false, desynchronized: true }));
  }

  return { open: open, frameImage: frameImage };
})();
