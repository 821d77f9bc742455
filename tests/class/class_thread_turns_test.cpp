// The server's threads go from client to client: with every thread held by a
// kept-alive connection that idles between requests (as a browser keeps one), a new
// connection is served long before those connections' keep-alive wait runs out, and
// the clients whose connections gave way are served again on new ones.

#include "class/class_server_fixture.h"

namespace tivelka::test {
namespace {

class ClassThreadTurnsTest : public ClassServerTest {
 protected:
  static constexpr int kKeepAliveSeconds = 60;

  ConnectionLimits limits() const override {
    ConnectionLimits limits = ClassServerTest::limits();
    limits.threads = 2;
    limits.keepAliveSeconds = kKeepAliveSeconds;
    return limits;
  }

  std::unique_ptr<httplib::Client> keptAliveClient() {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port());
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    // Far short of the keep-alive wait: a request left waiting for it fails.
    client->set_read_timeout(kKeepAliveSeconds / 4, 0);
    return client;
  }
};

TEST_P(ClassThreadTurnsTest, AConnectionFindingEveryThreadHeldByIdleOnesIsServedAndTheyAreServedAgain) {
  std::vector<std::unique_ptr<httplib::Client>> holding;
  for (int i = 0; i < 2; ++i) {
    holding.push_back(keptAliveClient());
    httplib::Result hello = holding.back()->Get("/api/class/hello");
    ASSERT_TRUE(hello) << httplib::to_string(hello.error());
    EXPECT_EQ(hello->status, 200);
  }
  // Both threads now wait on those two connections for their next requests.
  for (int round = 0; round < 3; ++round) {
    std::unique_ptr<httplib::Client> newcomer = keptAliveClient();
    httplib::Result hello = newcomer->Get("/api/class/hello");
    ASSERT_TRUE(hello) << "round " << round << ": " << httplib::to_string(hello.error());
    EXPECT_EQ(hello->status, 200);
    holding.push_back(std::move(newcomer));
  }
  for (std::size_t i = 0; i < holding.size(); ++i) {
    httplib::Result again = holding[i]->Get("/api/class/hello");
    ASSERT_TRUE(again) << "client " << i << ": " << httplib::to_string(again.error());
    EXPECT_EQ(again->status, 200);
  }
}

}  // namespace

TIVELKA_ON_BOTH_DATABASES(ClassThreadTurnsTest);

}  // namespace tivelka::test
