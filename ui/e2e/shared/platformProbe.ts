// Bundled into one script and put into a test page: runs the Platform checks there.
import { createDesktopPlatform } from "../../platform/desktop";
import { createWebPlatform } from "../../platform/web";
import { desktopChecks, sharedChecks, webChecks, type CheckEnv } from "./platformChecks";

export interface CheckResult {
  name: string;
  error: string | null;
}

async function run(variant: "web" | "desktop", env: CheckEnv): Promise<CheckResult[]> {
  const platform = variant === "web" ? createWebPlatform() : await createDesktopPlatform();
  const checks = { ...sharedChecks, ...(variant === "web" ? webChecks : desktopChecks) };
  const results: CheckResult[] = [];
  for (const [name, check] of Object.entries(checks)) {
    try {
      await check(platform, env);
      results.push({ name, error: null });
    } catch (error) {
      results.push({ name, error: error instanceof Error ? error.message : String(error) });
    }
  }
  return results;
}

(window as unknown as { VarnelProbe: unknown }).VarnelProbe = { run, kind: () => platformKind() };

function platformKind() {
  return typeof (window as { __VARNEL__?: unknown }).__VARNEL__ === "object" ? "desktop" : "web";
}
