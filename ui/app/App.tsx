/** The app frame. For now it only shows that the interface has loaded. */
export function App() {
  return (
    <main className="app-frame" data-testid="app-frame">
      <h1>Varnel</h1>
    </main>
  );
}
