// Outline tracing figures: a 4000 × 4000 picture traced by its transparency and against a
// white background, and the cut path of the traced outline in a sticker slot. Prints
// numbers; asserts nothing. Runs the interface's own modules in Node through Vite.
import { runnerImport } from "vite";

const root = new URL("..", import.meta.url).pathname;
const { module: tracer } = await runnerImport(`${root}templates/contourTracer.ts`, {
  configFile: false,
  root,
  logLevel: "error",
});

const SIDE = 4000;
const RUNS = 3;

// A wavy blob with a round window in it, on a transparent or a slightly noisy white ground.
function picture(ground) {
  const rgba = new Uint8ClampedArray(SIDE * SIDE * 4);
  const c = SIDE / 2;
  let noise = 12345;
  for (let y = 0; y < SIDE; y++) {
    for (let x = 0; x < SIDE; x++) {
      const dx = x + 0.5 - c;
      const dy = y + 0.5 - c;
      const radius = 1500 + 200 * Math.sin(7 * Math.atan2(dy, dx));
      const inWindow = (dx - 300) ** 2 + dy ** 2 < 250 ** 2;
      const p = (y * SIDE + x) * 4;
      if (dx * dx + dy * dy < radius * radius && !inWindow) {
        rgba[p] = 40 + ((x >> 4) & 63);
        rgba[p + 1] = 90;
        rgba[p + 2] = 160 + ((y >> 4) & 63);
        rgba[p + 3] = 255;
      } else if (ground === "clear") {
        rgba[p + 3] = 0;
      } else {
        noise = (noise * 48271) % 2147483647;
        const v = 245 + (noise % 11);
        rgba[p] = rgba[p + 1] = rgba[p + 2] = v;
        rgba[p + 3] = 255;
      }
    }
  }
  return rgba;
}

function time(fn) {
  const start = performance.now();
  const result = fn();
  return { ms: performance.now() - start, result };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

for (const [label, ground, options] of [
  ["transparent ground", "clear", {}],
  ["white ground", "white", {}],
  ["white ground, one gap", "white", { holes: [{ x: SIDE / 2 + 300, y: SIDE / 2 }] }],
]) {
  const rgba = picture(ground);
  const runs = [];
  let outline;
  for (let i = 0; i < RUNS; i++) {
    const { ms, result } = time(() => tracer.traceOutline(rgba, SIDE, SIDE, options));
    runs.push(ms);
    outline = result;
  }
  const rings = (outline.d.match(/M/g) ?? []).length;
  const holes = (outline.holes?.match(/M/g) ?? []).length;
  console.log(
    `trace ${SIDE} × ${SIDE}, ${label.padEnd(22)} ${median(runs).toFixed(0).padStart(6)} ms median of ${RUNS}` +
      `  (${outline.source}, ${rings} ring(s), ${holes} gap(s), ${outline.d.length} characters)`,
  );
  if (ground === "white" && holes > 0) {
    const meta = { id: "img_bench", width: SIDE, height: SIDE, outline };
    const slot = { w: 80, h: 80, shape: { kind: "contour", border: 3 } };
    const adjust = { zoom: 1, rotation: 30, flipH: false, flipV: false };
    const cut = time(() => tracer.contourCutPath(slot, adjust, meta, 3));
    const again = time(() => tracer.contourCutPath(slot, adjust, meta, 3));
    console.log(
      `cut path of that outline in an 80 mm slot:    ${cut.ms.toFixed(0).padStart(6)} ms` +
        `  (${cut.result.length} path commands; cached answer ${again.ms.toFixed(2)} ms)`,
    );
  }
}
