// Bridge figures for the real program: 20 MB up, 20 MB down, 1000 small JSON calls
// in sequence and in parallel. Prints numbers; asserts nothing.
import { startProgram } from "./harness.mjs";

const program = await startProgram();
try {
  await program.driver.wait(async () => program.driver.executeScript("return !!window.__VARNEL__"), 20_000);
  const figures = await program.inPage(`
    const done = arguments[arguments.length - 1];
    (async () => {
      const bridge = window.__VARNEL__;
      const size = 20 * 1024 * 1024;
      const body = new Uint8Array(size);
      for (let i = 0; i < size; i++) body[i] = i & 0xff;
      const time = async (fn) => { const t = performance.now(); await fn(); return performance.now() - t; };
      await bridge.invoke("test_sink", body.subarray(0, 1024)); // warm up
      const up = await time(() => bridge.invoke("test_sink", body));
      const down = await time(() => bridge.invoke("test_download", { size }));
      const sequential = await time(async () => { for (let i = 0; i < 1000; i++) await bridge.invoke("app_info"); });
      const parallel = await time(() => Promise.all(Array.from({ length: 1000 }, () => bridge.invoke("app_info"))));
      return { up, down, sequential, parallel, mb: size / 1e6 };
    })().then(done, (e) => done({ error: String(e) }));`);
  if (figures.error) throw new Error(figures.error);
  const rate = (ms) => ((figures.mb / ms) * 1000).toFixed(1);
  const calls = (ms) => ((1000 / ms) * 1000).toFixed(0);
  console.log(`20 MB raw body up:      ${figures.up.toFixed(0)} ms  (${rate(figures.up)} MB/s)`);
  console.log(`20 MB raw body down:    ${figures.down.toFixed(0)} ms  (${rate(figures.down)} MB/s)`);
  console.log(`1000 JSON calls, serial:   ${figures.sequential.toFixed(0)} ms  (${calls(figures.sequential)} calls/s)`);
  console.log(`1000 JSON calls, parallel: ${figures.parallel.toFixed(0)} ms  (${calls(figures.parallel)} calls/s)`);
} finally {
  await program.stop();
}
