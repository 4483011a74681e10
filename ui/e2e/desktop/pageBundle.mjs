// Bundles a test-only page module into one classic script, so a desktop test can run it in
// the real program's page through WebDriver without adding anything to the shipped bundle.
import path from "node:path";
import { fileURLToPath } from "node:url";
import { build } from "vite";

const UI_ROOT = fileURLToPath(new URL("../..", import.meta.url));

const bundles = new Map();

/** The script text of `entry` (a path relative to this folder) and everything it imports; built once. */
export function pageBundle(entry) {
  if (!bundles.has(entry)) bundles.set(entry, buildBundle(entry));
  return bundles.get(entry);
}

async function buildBundle(entry) {
  const result = await build({
    configFile: false,
    root: UI_ROOT,
    logLevel: "silent",
    define: { "process.env.NODE_ENV": JSON.stringify("production") },
    build: {
      write: false,
      minify: false,
      target: "es2022",
      lib: { entry: path.join(path.dirname(fileURLToPath(import.meta.url)), entry), formats: ["iife"], name: "VarnelTestPage" },
    },
  });
  const outputs = Array.isArray(result) ? result : [result];
  const chunks = outputs.flatMap((output) => output.output).filter((item) => item.type === "chunk");
  if (chunks.length !== 1) throw new Error(`expected one script from ${entry}, got ${chunks.length}`);
  return chunks[0].code;
}
