// Typed access to the shell's script bridge (present only inside the program).

export interface ShellEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

export interface ShellBridge {
  invoke(command: string, args?: unknown, options?: { headers?: Record<string, string> }): Promise<unknown>;
  transformCallback(callback: (data: unknown) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
  unregisterListener(event: string, eventId: number): void;
  /** Registers work the host waits for before the program ends; answers the function that removes it. */
  onBeforeQuit?(handler: () => unknown): () => void;
}

declare global {
  interface Window {
    __VARNEL__?: ShellBridge;
  }
}

export function shellBridge(): ShellBridge | undefined {
  return typeof window === "undefined" ? undefined : window.__VARNEL__;
}
